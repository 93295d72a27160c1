#pragma once

// Where a dependency graph comes from: the Manifest's own products, or a
// graph file named on the command line; either way the same checks run.

#include <functional>
#include <string>
#include <vector>

#include "apis/manifest.h"
#include "deps/dependency_graph.h"
#include "util/error.h"

namespace tarvex::deps {

// A check of a loaded graph.
using DependencyLoaderOption = std::function<util::Status(const DependencyGraph& graph)>;

class DependencyLoader {
 public:
  virtual ~DependencyLoader() = default;
  // The graph after every option passed, in the order given; the first
  // failing option ends the call.
  virtual util::Result<DependencyGraph> GetDependencyGraph(
      const std::vector<DependencyLoaderOption>& options) = 0;
};

// Reads the graph from a JSON file; a file of zero bytes is an empty graph.
class FileDependencyGraph : public DependencyLoader {
 public:
  explicit FileDependencyGraph(std::string path) : FilePath(std::move(path)) {}
  util::Result<DependencyGraph> GetDependencyGraph(
      const std::vector<DependencyLoaderOption>& options) override;

  std::string FilePath;
};

// Builds the graph from the present products of a Manifest, in product
// order. Keeps its own copy of the Manifest.
class DynamicDependencyGraph : public DependencyLoader {
 public:
  explicit DynamicDependencyGraph(apis::Manifest manifest) : manifest_(std::move(manifest)) {}
  util::Result<DependencyGraph> GetDependencyGraph(
      const std::vector<DependencyLoaderOption>& options) override;

 private:
  apis::Manifest manifest_;
};

// Refuses a graph in which two entries have the same name.
DependencyLoaderOption WithUniqueApplicationNames();
// Refuses a graph with a dependency that is not exactly one of allowed.
DependencyLoaderOption WithValidatedDependencies(std::vector<std::string> allowed);

}  // namespace tarvex::deps
