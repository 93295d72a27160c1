#include "deps/dependency_loader.h"

#include <set>
#include <string_view>

#include "deps/graph_file.h"
#include "log/logger.h"

namespace tarvex::deps {
namespace {

util::Status runOptions(const DependencyGraph& graph, const std::vector<DependencyLoaderOption>& options) {
  for (const auto& option : options) {
    auto status = option(graph);
    if (!status.ok()) return util::Wrapf(status.error(), "validation for dependency graph failed: {}");
  }
  return util::Ok();
}

}  // namespace

util::Result<DependencyGraph> DynamicDependencyGraph::GetDependencyGraph(
    const std::vector<DependencyLoaderOption>& options) {
  DependencyGraph graph;
  for (const apis::Product* product : manifest_.GetProducts()) {
    DependencyList entry{product->Name(), product->GetDependencies()};
    if (log::Enabled(log::Level::Debug)) {
      log::Debug("adding dependency to graph", {{"name", entry.Name}, {"dependencies", entry.Dependencies}});
    }
    graph.Graph.push_back(std::move(entry));
  }
  TARVEX_RETURN_IF_ERROR(runOptions(graph, options));
  if (log::Enabled(log::Level::Info)) log::Info("created dependency graph", {{"graph", Describe(graph)}});
  return graph;
}

util::Result<DependencyGraph> FileDependencyGraph::GetDependencyGraph(
    const std::vector<DependencyLoaderOption>& options) {
  log::Debug(fmt::format("loading file from path {}", FilePath));
  auto loaded = LoadDependencyGraphFile(FilePath);
  if (!loaded.ok()) return util::Wrapf(loaded.error(), "failed to load from file {}: {}", FilePath);
  log::Info(fmt::format("loaded data from file from path {}", FilePath));
  TARVEX_RETURN_IF_ERROR(runOptions(*loaded, options));
  return std::move(*loaded);
}

DependencyLoaderOption WithUniqueApplicationNames() {
  return [](const DependencyGraph& graph) -> util::Status {
    std::set<std::string_view> names;
    for (const auto& entry : graph.Graph) {
      if (!names.insert(entry.Name).second) {
        return util::Errorf("duplicate application name in dependency graph: {}", entry.Name);
      }
    }
    if (log::Enabled(log::Level::Debug)) {
      log::Debug("validated application name uniqueness",
                 {{"applications", std::vector<std::string>(names.begin(), names.end())}});
    }
    return util::Ok();
  };
}

DependencyLoaderOption WithValidatedDependencies(std::vector<std::string> allowed) {
  return [allowed = std::move(allowed)](const DependencyGraph& graph) -> util::Status {
    std::set<std::string_view> providers(allowed.begin(), allowed.end());
    if (log::Enabled(log::Level::Debug)) {
      log::Debug("validating that dependencies are part of providers set",
                 {{"providers", std::vector<std::string>(providers.begin(), providers.end())}});
    }
    for (const auto& entry : graph.Graph) {
      for (const auto& dep : entry.Dependencies) {
        if (!providers.contains(dep))
          return util::Errorf("dependency not found in the provider set: {}", dep);
      }
    }
    return util::Ok();
  };
}

}  // namespace tarvex::deps
