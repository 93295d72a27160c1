#include "cmd/sso/kustomization.h"

#include "encoding/node_fields.h"

namespace tarvex::cmd::sso {

using encoding::Node;
using encoding::SetIfNotEmpty;

Node ToNode(const ConfigMapGeneratorArgs& g) {
  Node n = Node::Mapping();
  SetIfNotEmpty(n, "name", g.Name);
  SetIfNotEmpty(n, "behavior", g.Behavior);
  SetIfNotEmpty(n, "files", g.Files);
  return n;
}

Node ToNode(const Kustomization& k) {
  Node n = Node::Mapping();
  SetIfNotEmpty(n, "apiVersion", k.APIVersion);
  SetIfNotEmpty(n, "kind", k.Kind);
  SetIfNotEmpty(n, "namespace", k.Namespace);
  SetIfNotEmpty(n, "resources", k.Resources);
  if (!k.ConfigMapGenerator.empty()) {
    Node& generators = n.Set("configMapGenerator", Node::Sequence());
    for (const auto& g : k.ConfigMapGenerator) generators.Append(ToNode(g));
  }
  return n;
}

}  // namespace tarvex::cmd::sso
