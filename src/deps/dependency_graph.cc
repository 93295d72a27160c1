#include "deps/dependency_graph.h"

#include <algorithm>
#include <boost/json.hpp>
#include <deque>
#include <map>
#include <set>

#include "apis/manifest.h"
#include "config/product_names.h"

namespace tarvex::deps {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return out;
}

}  // namespace

const std::vector<std::string>& InfrastructureApplications() {
  static const std::vector<std::string> names = {
      "rook-ceph-operator", "rook-ceph-object-store", "redis-operator", "redis-cluster", "rabbitmq-operator",
      "rabbitmq-cluster",   "csi-driver-smb",         "cogmetering",    "webhook",
  };
  return names;
}

const std::vector<std::string>& ProviderRoles() {
  static const std::vector<std::string> names = {"object-store", "cache", "queue-store", "smb-driver"};
  return names;
}

bool IsProduct(std::string_view name) { return config::IsProductName(lower(name)); }

util::ErrorList DependencyGraph::Validate(const apis::Manifest& manifest) const {
  return GetApplicationList(manifest.GetProductList()).second;
}

std::pair<std::vector<std::string>, util::ErrorList> DependencyGraph::GetApplicationList(
    const std::vector<std::string>& start) const {
  // A later entry of the same name replaces an earlier one. The walk only
  // reads the graph and the start names, so it keeps views of them.
  std::map<std::string_view, const std::vector<std::string>*> needs;
  for (const auto& entry : Graph) needs[entry.Name] = &entry.Dependencies;

  std::set<std::string_view> seen(start.begin(), start.end());
  std::deque<std::string_view> queue(start.begin(), start.end());
  std::vector<std::string> result;
  util::ErrorList errors;
  while (!queue.empty()) {
    std::string_view name = queue.front();
    queue.pop_front();
    result.emplace_back(name);
    auto it = needs.find(name);
    if (it == needs.end()) continue;
    // A product listed twice is reported once; any other name is marked
    // seen where it is first listed.
    std::vector<std::string_view> reported;
    for (const auto& dep : *it->second) {
      if (seen.contains(dep)) continue;
      if (IsProduct(dep)) {
        // Left unmarked, so that every enabled product needing it says so.
        if (std::find(reported.begin(), reported.end(), dep) != reported.end()) continue;
        reported.push_back(dep);
        errors.push_back(
            util::Errorf("enabled product \"{}\" requires product \"{}\" to be enabled", name, dep));
        continue;
      }
      seen.insert(dep);
      queue.push_back(dep);
    }
  }
  return {std::move(result), std::move(errors)};
}

std::string Describe(const DependencyGraph& graph) {
  boost::json::array entries;
  for (const auto& e : graph.Graph) {
    boost::json::array deps;
    for (const auto& d : e.Dependencies) deps.emplace_back(d);
    entries.push_back(boost::json::object{{"name", e.Name}, {"dependencies", std::move(deps)}});
  }
  return boost::json::serialize(boost::json::object{{"graph", std::move(entries)}});
}

}  // namespace tarvex::deps
