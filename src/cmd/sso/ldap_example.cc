#include "cmd/sso/ldap_example.h"

namespace tarvex::cmd::sso {

const std::string_view kLDAPConnectorExample = R"yaml(---
# A Dex connector that logs users in against an LDAP directory. Replace the
# example values below with those of your directory, then pass this file to
# "tarvexctl sso generate-overlays --connector-file".
type: ldap
# Required: the identifier of the connector, unique within Dex.
id: ldap
# Required: the name shown on Dex's login page.
name: LDAP
config:
  # The directory server as "host:port". Without a port, Dex uses 389 for
  # insecureNoSSL or startTLS connections and 636 (LDAPS) otherwise.
  host: ldap.example.com:636

  # Talk to the server without TLS. Passwords then cross the network in
  # clear text: only for a server on port 389 that cannot do better.
  # insecureNoSSL: true

  # Accept any server certificate. This removes the protection that TLS
  # gives against a man in the middle; use it for a first trial at most.
  # insecureSkipVerify: true

  # Connect with plain LDAP on port 389 and upgrade the connection with
  # StartTLS instead of using LDAPS.
  # startTLS: true

  # The file of the certificate authority that signed the server's
  # certificate. Without it the host's trusted authorities are used.
  rootCA: /etc/dex/ldap.ca

  # The same certificate authority given inline instead of as a file: the
  # PEM text, Base64 encoded.
  # rootCAData: LS0tLS1CRUdJTi...

  # The service account that Dex binds as to search for users and groups.
  # Leave both empty if the directory allows anonymous searches. Dex expands
  # "$NAME" in this file from its environment, so a password that contains
  # a "$" must be given through an environment variable: bindPW: $LDAP_BIND_PW
  bindDN: uid=serviceaccount,cn=users,dc=example,dc=com
  bindPW: change-me

  # The label of the user name field on the login page (default "Username").
  usernamePrompt: SSO Username

  # How a login name is turned into a directory entry. With the values below
  # Dex searches for "(&(objectClass=person)(uid=<login name>))".
  userSearch:
    # Where the search starts.
    baseDN: cn=users,dc=example,dc=com
    # An extra filter that every user entry must match.
    filter: "(objectClass=person)"
    # The attribute compared with the login name.
    username: uid
    # The attribute that becomes the user's unique ID.
    idAttr: uid
    # The attribute that holds the user's email address.
    emailAttr: mail
    # The attribute that holds the user's display name.
    nameAttr: name

  # How the groups of a user are found, for the RBAC policy of Argo CD.
  # With the values below Dex searches for
  # "(&(objectClass=group)(member=<the user's uid>))".
  groupSearch:
    # Where the search starts.
    baseDN: cn=groups,dc=example,dc=com
    # An extra filter that every group entry must match.
    filter: "(objectClass=group)"
    # Pairs of a user attribute and the group attribute that must hold its
    # value for the user to be a member of the group.
    userMatchers:
    - userAttr: uid
      groupAttr: member
    # The attribute that holds the group's name.
    nameAttr: name
)yaml";

}  // namespace tarvex::cmd::sso
