#pragma once

// The client of the cluster's own image registry (Docker Registry HTTP API
// V2): repositories and tags, and deletion of a tag's manifest.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cncf/registry/manifest_info.h"
#include "cncf/registry/tag_list_output.h"
#include "cncf/registry/token_cache.h"
#include "transport/http_client.h"
#include "util/error.h"

namespace tarvex::kube {
class Interface;
}
namespace tarvex::util {
class Clock;
}

namespace tarvex::cncf::registry {

class session;
class settledScheme;

// Whether GetManifests also reads the manifests an index or manifest list
// names (one more request for each index).
enum class ReadChildren { No, Yes };

// What DeleteTagIfAt did.
struct TagDeletion {
  bool Deleted = false;
  // Not deleted: the digest the tag points to now, which is not the one
  // asked for.
  std::string Now;
};

class OCIClient {
 public:
  virtual ~OCIClient() = default;
  // Deletes the manifest that "name:tag" (":latest" when no tag is given)
  // points to, and with it every tag of that manifest.
  virtual util::Status DeleteTag(const std::string& tag) = 0;
  // Deletes the manifest digest, by that digest, if "name:tag" still points
  // to it; a tag that now points elsewhere (pushed again since digest was
  // read) is left alone and its new digest returned. A tag the registry no
  // longer holds fails as in DeleteTag.
  virtual util::Result<TagDeletion> DeleteTagIfAt(const std::string& tag, const std::string& digest) = 0;
  // Every repository of the registry with all its tags.
  virtual util::Result<TagListOutput> GetTags() = 0;
  // What each reference of repository (a tag, or a digest "sha256:...")
  // points to, in the order given. A manifest the registry does not hold is
  // not an error: its ManifestInfo says Found = false.
  virtual util::Result<std::vector<ManifestInfo>> GetManifests(const std::string& repository,
                                                               const std::vector<std::string>& references,
                                                               ReadChildren children) = 0;
};

// How the client reaches the registry; tests replace parts of it.
struct ClientOptions {
  // Certificates are verified against the system's roots unless TLS.CAPEM
  // names others; proxies come from the environment.
  transport::ClientOptions Transport;
  // Which hosts may be spoken to over plain HTTP when HTTPS fails (and may
  // receive credentials that way).
  std::function<bool(std::string_view host)> IsLoopback;
  // The time that token lifetimes are measured against; nullptr: the
  // system clock.
  util::Clock* Clock = nullptr;
};

ClientOptions DefaultClientOptions();

class Client : public OCIClient {
 public:
  Client(std::string registryURL, std::string username, std::string password, ClientOptions options);
  ~Client() override;

  util::Status DeleteTag(const std::string& tag) override;
  util::Result<TagDeletion> DeleteTagIfAt(const std::string& tag, const std::string& digest) override;
  util::Result<TagListOutput> GetTags() override;
  util::Result<std::vector<ManifestInfo>> GetManifests(const std::string& repository,
                                                       const std::vector<std::string>& references,
                                                       ReadChildren children) override;

  // The repository names, in the registry's order.
  util::Result<std::vector<std::string>> getCatalog();

  const std::string& RegistryURL() const { return registryURL; }

 private:
  std::unique_ptr<session> newSession();
  // DeleteTag, or with expected DeleteTagIfAt.
  util::Result<TagDeletion> deleteTag(const std::string& tag, const std::optional<std::string>& expected);
  util::Result<std::vector<std::string>> getCatalog(session& s);

  std::string registryURL;
  std::string username;
  std::string password;
  ClientOptions options;
  std::unique_ptr<transport::HttpClient> http_;
  TokenCache tokens_;
  // Shared by the sessions of every call (session.h).
  std::unique_ptr<settledScheme> settled_;
};

// Reads the registry's address and credentials from the cluster: the host
// from "REGISTRY_FQDN" with port 443, else "localhost" with
// "REGISTRY_NODEPORT" or 30071. Only missing credentials are an error.
util::Result<std::unique_ptr<Client>> NewClient(const kube::Interface& connection,
                                                ClientOptions options = DefaultClientOptions());

// Sends nothing yet; cannot fail.
std::unique_ptr<Client> NewClientForCredentials(const std::string& registryURL, const std::string& username,
                                                const std::string& password,
                                                ClientOptions options = DefaultClientOptions());

}  // namespace tarvex::cncf::registry
