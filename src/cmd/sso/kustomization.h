#pragma once

// The part of Kustomize's kustomization record that the overlays use. Every
// key is left out when empty, "apiVersion" and "kind" included.

#include <string>
#include <vector>

#include "encoding/node.h"

namespace tarvex::cmd::sso {

struct ConfigMapGeneratorArgs {
  std::string Name;
  std::string Behavior;  // "create", "merge" or "replace"
  std::vector<std::string> Files;
};

struct Kustomization {
  std::string APIVersion;
  std::string Kind;
  std::string Namespace;
  std::vector<std::string> Resources;
  std::vector<ConfigMapGeneratorArgs> ConfigMapGenerator;
};

encoding::Node ToNode(const ConfigMapGeneratorArgs& g);
encoding::Node ToNode(const Kustomization& k);

}  // namespace tarvex::cmd::sso
