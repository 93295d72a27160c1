#include "dex/connector_schema.h"

namespace tarvex::dex {
namespace {

using K = FieldKind;

FieldSpec S(std::string key) { return {std::move(key), K::String, {}}; }
FieldSpec B(std::string key) { return {std::move(key), K::Bool, {}}; }
FieldSpec Bytes(std::string key) { return {std::move(key), K::Bytes, {}}; }
FieldSpec List(std::string key) { return {std::move(key), K::StringList, {}}; }
FieldSpec OptB(std::string key) { return {std::move(key), K::OptionalBool, {}}; }
FieldSpec OptS(std::string key) { return {std::move(key), K::OptionalString, {}}; }
FieldSpec Map(std::string key) { return {std::move(key), K::StringMap, {}}; }
FieldSpec Rec(std::string key, std::vector<FieldSpec> fields) {
  return {std::move(key), K::Record, std::move(fields)};
}
FieldSpec Recs(std::string key, std::vector<FieldSpec> fields) {
  return {std::move(key), K::RecordList, std::move(fields)};
}

// GitHub and Gitea organisations with optional team filters.
std::vector<FieldSpec> OrgFields() { return {S("name"), List("teams")}; }

std::vector<ConnectorSchema> BuildSchemas() {
  ConnectorSchema saml{
      "saml",
      "saml.Config",
      {S("entityIssuer"), S("ssoIssuer"), S("ssoURL"), S("ca"), Bytes("caData"),
       B("insecureSkipSignatureValidation"), S("usernameAttr"), S("emailAttr"), S("groupsAttr"),
       S("groupsDelim"), List("allowedGroups"), B("filterGroups"), S("redirectURI"), S("nameIDPolicyFormat")},
  };
  ConnectorSchema saml_experimental = saml;
  saml_experimental.type = "samlExperimental";

  return {
      {"keystone",
       "keystone.Config",
       {S("domain"), S("keystoneHost"), S("keystoneUsername"), S("keystonePassword")}},
      {"mockCallback", "mock.CallbackConfig", {}},
      {"mockPassword", "mock.PasswordConfig", {S("username"), S("password")}},
      {"ldap",
       "ldap.Config",
       {S("host"), B("insecureNoSSL"), B("insecureSkipVerify"), B("startTLS"), S("rootCA"), S("clientCert"),
        S("clientKey"), Bytes("rootCAData"), S("bindDN"), S("bindPW"), S("usernamePrompt"),
        Rec("userSearch", {S("baseDN"), S("filter"), S("username"), S("scope"), S("idAttr"), S("emailAttr"),
                           S("nameAttr"), S("preferredUsernameAttr"), S("emailSuffix")}),
        Rec("groupSearch", {S("baseDN"), S("filter"), S("scope"), S("userAttr"), S("groupAttr"),
                            Recs("userMatchers", {S("userAttr"), S("groupAttr")}), S("nameAttr")})}},
      {"gitea",
       "gitea.Config",
       {S("baseURL"), S("clientID"), S("clientSecret"), S("redirectURI"), Recs("orgs", OrgFields()),
        B("loadAllGroups"), B("useLoginAsID")}},
      {"github",
       "github.Config",
       {S("clientID"), S("clientSecret"), S("redirectURI"), S("org"), Recs("orgs", OrgFields()),
        S("hostName"), S("rootCA"), S("teamNameField"), B("loadAllGroups"), B("useLoginAsID"),
        S("preferredEmailDomain")}},
      {"gitlab",
       "gitlab.Config",
       {S("baseURL"), S("clientID"), S("clientSecret"), S("redirectURI"), List("groups"), B("useLoginAsID"),
        B("getGroupsPermission"), Bytes("rootCAData")}},
      {"google",
       "google.Config",
       // Dex gives AdminEmail and DomainToAdminEmail no JSON names of their
       // own, so they are written under their field names.
       {S("clientID"), S("clientSecret"), S("redirectURI"), List("scopes"), List("hostedDomains"),
        List("groups"), S("serviceAccountFilePath"), S("AdminEmail"), Map("DomainToAdminEmail"),
        S("serviceAccountToImpersonate"), B("fetchTransitiveGroupMembership"), OptS("promptType")}},
      {"oidc",
       "oidc.Config",
       {S("issuer"),
        S("clientID"),
        S("clientSecret"),
        S("redirectURI"),
        Rec("providerDiscoveryOverrides", {S("tokenURL"), S("authURL"), S("jwksURL")}),
        OptB("basicAuthUnsupported"),
        List("scopes"),
        List("hostedDomains"),
        List("rootCAs"),
        B("insecureSkipEmailVerified"),
        B("insecureEnableGroups"),
        List("allowedGroups"),
        List("acrValues"),
        B("insecureSkipVerify"),
        B("getUserInfo"),
        S("userIDKey"),
        S("userNameKey"),
        OptS("promptType"),
        B("overrideClaimMapping"),
        Rec("claimMapping", {S("preferred_username"), S("email"), S("groups")}),
        Rec("claimModifications", {Recs("newGroupFromClaims", {List("claims"), S("delimiter"),
                                                               B("clearDelimiter"), S("prefix")})})}},
      {"oauth",
       "oauth.Config",
       {S("clientID"), S("clientSecret"), S("redirectURI"), S("tokenURL"), S("authorizationURL"),
        S("userInfoURL"), List("scopes"), List("rootCAs"), B("insecureSkipVerify"), S("userIDKey"),
        Rec("claimMapping", {S("userNameKey"), S("preferredUsernameKey"), S("groupsKey"), S("emailKey"),
                             S("emailVerifiedKey")})}},
      saml,
      {"authproxy",
       "authproxy.Config",
       {S("userIDHeader"), S("userHeader"), S("emailHeader"), S("groupHeader"), List("staticGroups")}},
      {"linkedin", "linkedin.Config", {S("clientID"), S("clientSecret"), S("redirectURI")}},
      {"microsoft",
       "microsoft.Config",
       {S("clientID"), S("clientSecret"), S("clientAssertion"), S("redirectURI"), S("tenant"),
        B("onlySecurityGroups"), List("groups"), S("groupNameFormat"), B("useGroupsAsWhitelist"),
        B("emailToLowercase"), B("batchGroupLookups"), S("apiURL"), S("graphURL"), S("promptType"),
        S("domainHint"), List("scopes"), S("preferredUsernameField")}},
      {"bitbucket-cloud",
       "bitbucketcloud.Config",
       {S("clientID"), S("clientSecret"), S("redirectURI"), List("teams"), B("includeTeamGroups"),
        B("getWorkspacePermissions")}},
      {"openshift",
       "openshift.Config",
       {S("issuer"), S("clientID"), S("clientSecret"), S("redirectURI"), List("groups"), B("insecureCA"),
        S("rootCA")}},
      {"atlassian-crowd",
       "atlassiancrowd.Config",
       {S("baseURL"), S("clientID"), S("clientSecret"), List("groups"), S("preferredUsernameField"),
        S("usernamePrompt")}},
      saml_experimental,
  };
}

const std::vector<ConnectorSchema>& Schemas() {
  static const std::vector<ConnectorSchema> schemas = BuildSchemas();
  return schemas;
}

}  // namespace

const ConnectorSchema* FindConnectorSchema(std::string_view type) {
  for (const auto& schema : Schemas()) {
    if (schema.type == type) return &schema;
  }
  return nullptr;
}

std::vector<std::string> ConnectorTypes() {
  std::vector<std::string> types;
  for (const auto& schema : Schemas()) types.push_back(schema.type);
  return types;
}

}  // namespace tarvex::dex
