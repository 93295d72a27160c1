#pragma once

// The JSON form of a dependency graph: {"graph": [{"name": ..., "dependencies":
// [...]}]}. Keys match without regard to case, unknown keys are ignored and
// null reads as absent.

#include <string>
#include <string_view>

#include "deps/dependency_graph.h"
#include "util/error.h"

namespace tarvex::deps {

util::Result<DependencyGraph> DecodeDependencyGraph(std::string_view json);

// Reads and decodes a graph file; zero bytes give an empty graph.
util::Result<DependencyGraph> LoadDependencyGraphFile(const std::string& path);

}  // namespace tarvex::deps
