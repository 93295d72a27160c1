// The dependency graph file: JSON decoded into a graph, then walked from every
// name in it, as manifest validation walks it.

#include "deps/dependency_graph.h"
#include "deps/graph_file.h"
#include "fuzz/driver.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"\"graph\": [",     "{\"name\": \"a\", \"dependencies\": [\"a\"]}",
          "\"name\": ",       "\"dependencies\": [",
          "\"platform\"",     "\"cache\"",
          "\"object-store\"", "\"tandrel\""};
}

void FuzzOne(std::string_view input) {
  auto graph = deps::DecodeDependencyGraph(input);
  if (!graph.ok()) return;
  std::vector<std::string> start;
  for (const auto& entry : graph->Graph) start.push_back(entry.Name);
  (void)graph->GetApplicationList(start);
  (void)deps::Describe(*graph);
}

}  // namespace tarvex::fuzz
