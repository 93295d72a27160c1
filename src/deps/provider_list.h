#pragma once

// Provider roles ("object-store", "cache", ...) stand for the in-cluster
// applications that provide them, unless an external service does.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvex::apis {
struct Manifest;
}

namespace tarvex::deps {

struct ProviderList {
  // Roles an external service provides: dropped from application lists.
  std::set<std::string> external;
  // The applications that provide each role inside the cluster, in order.
  std::map<std::string, std::vector<std::string>> internal;

  // names with every provider role replaced by its applications, or dropped
  // when external; other names stay. Nothing is de-duplicated.
  std::vector<std::string> ApplyProviderList(const std::vector<std::string>& names) const;
};

// The fixed internal table; the object store is external when the Cog
// Center, Scrivel Lore or Tandrel uses external object storage.
ProviderList NewProviderList(const apis::Manifest& manifest);

}  // namespace tarvex::deps
