#include "cmd/root/context_completion.h"

#include <string>
#include <vector>

#include "kube/kubeconfig.h"

namespace tarvex::cmd {

cli::CompletionFunc CompleteContextNames(const factory::Options& options) {
  return [&options](cli::Command&, const std::vector<std::string>&,
                    const std::string& to_complete) -> cli::Completions {
    kube::LoadingRules rules = kube::DefaultLoadingRules();
    if (!options.KubeConfigPath.empty()) rules.Precedence = {options.KubeConfigPath};
    // As the connection merges them: the first file naming a context wins,
    // a file that cannot be read adds nothing.
    kube::KubeConfig merged;
    for (const auto& path : rules.Precedence) {
      auto file = kube::LoadKubeConfigFile(path);
      if (file.ok()) kube::MergeKubeConfig(merged, *file);
    }
    std::vector<std::string> names;
    for (const auto& [name, context] : merged.Contexts) names.push_back(name);
    return cli::NamesWithPrefix(names, to_complete);
  };
}

}  // namespace tarvex::cmd
