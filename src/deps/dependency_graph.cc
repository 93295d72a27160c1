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

// A name's dependencies without repeats, in the order first listed, so that
// runs over the same graph discover names in the same order.
std::vector<std::string> uniqueInOrder(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& n : names) {
    if (seen.insert(n).second) out.push_back(n);
  }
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
  // A later entry of the same name replaces an earlier one.
  std::map<std::string, std::vector<std::string>> needs;
  for (const auto& entry : Graph) needs[entry.Name] = uniqueInOrder(entry.Dependencies);

  std::set<std::string> seen(start.begin(), start.end());
  std::deque<std::string> queue(start.begin(), start.end());
  std::vector<std::string> result;
  util::ErrorList errors;
  while (!queue.empty()) {
    std::string name = std::move(queue.front());
    queue.pop_front();
    result.push_back(name);
    auto it = needs.find(name);
    if (it == needs.end()) continue;
    for (const auto& dep : it->second) {
      if (seen.contains(dep)) continue;
      if (IsProduct(dep)) {
        // Left unmarked, so that every enabled product needing it says so.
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
