#include "deps/provider_list.h"

#include <algorithm>

#include "apis/manifest.h"
#include "deps/dependency_graph.h"
#include "log/logger.h"

namespace tarvex::deps {

ProviderList NewProviderList(const apis::Manifest& manifest) {
  ProviderList list;
  list.internal = {
      {"object-store", {"rook-ceph-operator", "rook-ceph-object-store"}},
      {"cache", {"redis-operator", "redis-cluster"}},
      {"queue-store", {"rabbitmq-operator", "rabbitmq-cluster"}},
      {"smb-driver", {"csi-driver-smb"}},
      {"cogmetering", {"cogmetering"}},
      {"webhook", {"webhook"}},
  };
  if (manifest.HasExternalStorage()) list.external.insert("object-store");
  return list;
}

std::vector<std::string> ProviderList::ApplyProviderList(const std::vector<std::string>& names) const {
  if (log::Enabled(log::Level::Debug)) {
    log::Debug("applying providers on calculated dependencies list", {{"dependenciesList", names}});
  }
  const auto& roles = ProviderRoles();
  std::vector<std::string> out;
  for (const auto& name : names) {
    std::string role = name;
    std::transform(role.begin(), role.end(), role.begin(), [](unsigned char c) {
      return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    if (std::find(roles.begin(), roles.end(), role) == roles.end()) {
      out.push_back(name);
      continue;
    }
    // The role is looked up in lower case too, so that "Cache" is expanded
    // rather than silently lost.
    if (external.contains(role)) continue;
    if (auto it = internal.find(role); it != internal.end())
      out.insert(out.end(), it->second.begin(), it->second.end());
  }
  if (log::Enabled(log::Level::Debug)) log::Debug("calculated applications list", {{"applications", out}});
  return out;
}

}  // namespace tarvex::deps
