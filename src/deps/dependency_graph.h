#pragma once

// What each application needs, and the breadth-first walk that turns the
// enabled products into the list of everything a deployment consists of.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error_list.h"

namespace tarvex::apis {
struct Manifest;
}

namespace tarvex::deps {

// One application (or product) and the names it depends on.
struct DependencyList {
  std::string Name;
  std::vector<std::string> Dependencies;
  bool operator==(const DependencyList&) const = default;
};

struct DependencyGraph {
  std::vector<DependencyList> Graph;

  // The errors of the walk from the Manifest's enabled products.
  util::ErrorList Validate(const apis::Manifest& manifest) const;

  // Every start name, in start order, then the names discovered from them in
  // the order they were queued, and one error per enabled product that needs
  // a product outside the start set. Products are never queued by discovery,
  // so dependencies of products that are not enabled are not followed.
  std::pair<std::vector<std::string>, util::ErrorList> GetApplicationList(
      const std::vector<std::string>& start) const;

  bool operator==(const DependencyGraph&) const = default;
};

// The infrastructure applications a graph may name, in their fixed order.
const std::vector<std::string>& InfrastructureApplications();
// The provider roles: "object-store", "cache", "queue-store", "smb-driver".
const std::vector<std::string>& ProviderRoles();

// Whether name, in lower case, is one of the fifteen product names.
bool IsProduct(std::string_view name);

// The graph as one line of JSON, for log entries.
std::string Describe(const DependencyGraph& graph);

}  // namespace tarvex::deps
