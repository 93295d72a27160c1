#pragma once

// The kinds the server knows: the built-in ones and custom resources that a
// test registers, with what discovery says about them.

#include <boost/json/object.hpp>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvex::kubeserver {

struct ResourceType {
  std::string group;  // "" for the core group
  std::string version;
  std::string kind;
  std::string plural;
  bool namespaced = true;
  std::string singular;  // defaults to the lower-cased kind
  std::vector<std::string> short_names;
  std::vector<std::string> categories;
  // Subresources besides the object itself: "status", "exec", "scale".
  std::vector<std::string> subresources;

  std::string GroupVersion() const { return group.empty() ? version : group + "/" + version; }
  std::string ListKind() const { return kind + "List"; }
};

class ResourceCatalog {
 public:
  // A catalog holding the built-in kinds.
  ResourceCatalog();

  // Adds or replaces a kind (matched by group, version and plural).
  void Add(ResourceType type);

  std::optional<ResourceType> Find(const std::string& group, const std::string& version,
                                   const std::string& plural) const;
  std::optional<ResourceType> FindKind(const std::string& api_version, const std::string& kind) const;
  std::vector<ResourceType> All() const;

  // Discovery documents, as /api, /api/v1, /apis, /apis/G and /apis/G/V serve them.
  boost::json::object ApiVersions(const std::string& server_address) const;
  // nullopt when no kind has that group version.
  std::optional<boost::json::object> ResourceList(const std::string& group, const std::string& version) const;
  boost::json::object GroupList() const;
  std::optional<boost::json::object> Group(const std::string& group) const;
  // The aggregated form (apidiscovery.k8s.io/v2 APIGroupDiscoveryList); core selects /api over /apis.
  boost::json::object AggregatedDiscovery(bool core) const;
  // A minimal OpenAPI v3 index and per-group-version documents, enough for
  // a client to learn that the server validates fields itself.
  boost::json::object OpenApiV3Index() const;
  std::optional<boost::json::object> OpenApiV3Document(const std::string& path) const;

 private:
  std::vector<std::string> Groups() const;
  std::vector<std::string> Versions(const std::string& group) const;

  mutable std::mutex mu_;
  std::vector<ResourceType> types_;
};

}  // namespace tarvex::kubeserver
