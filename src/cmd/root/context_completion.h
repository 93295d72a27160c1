#pragma once

#include "cli/completion.h"
#include "factory/factory.h"

namespace tarvex::cmd {

// The context names of the kubeconfig that a command would read (the
// --kubeconfig file, else KUBECONFIG's files or ~/.kube/config), for
// --context. Reads files only; offers nothing when none can be read.
cli::CompletionFunc CompleteContextNames(const factory::Options& options);

}  // namespace tarvex::cmd
