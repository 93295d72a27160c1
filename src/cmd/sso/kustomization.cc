#include "cmd/sso/kustomization.h"

#include "cmd/sso/node_fields.h"

namespace tarvex::cmd::sso {

using encoding::Node;

Node ToNode(const ConfigMapGeneratorArgs& g) {
  Node n = Node::Mapping();
  SetText(n, "name", g.Name);
  SetText(n, "behavior", g.Behavior);
  SetTexts(n, "files", g.Files);
  return n;
}

Node ToNode(const Kustomization& k) {
  Node n = Node::Mapping();
  SetText(n, "apiVersion", k.APIVersion);
  SetText(n, "kind", k.Kind);
  SetText(n, "namespace", k.Namespace);
  SetTexts(n, "resources", k.Resources);
  if (!k.ConfigMapGenerator.empty()) {
    Node& generators = n.Set("configMapGenerator", Node::Sequence());
    for (const auto& g : k.ConfigMapGenerator) generators.Append(ToNode(g));
  }
  return n;
}

}  // namespace tarvex::cmd::sso
