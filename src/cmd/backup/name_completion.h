#pragma once

// What the shell offers where a snapshot command expects a name: the
// backups, restores or namespaces the cluster holds. Each function asks the
// cluster once, in the namespace of the command's --namespace flag (velero
// when empty), and offers nothing, not even file names, when it cannot.

#include <cstddef>
#include <limits>

#include "cli/command.h"
#include "cli/completion.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// Backup names for a command's arguments. A command that
// takes at most max_args names is offered none once it has them; names
// already typed are not offered again.
cli::CompletionFunc CompleteBackupNames(factory::Factory& f,
                                        size_t max_args = std::numeric_limits<size_t>::max());
// Backup names for a flag's value (--from-snapshot): every backup, whatever
// the command's arguments are.
cli::CompletionFunc CompleteBackupNameValue(factory::Factory& f);
// The same for restore names.
cli::CompletionFunc CompleteRestoreNames(factory::Factory& f,
                                         size_t max_args = std::numeric_limits<size_t>::max());
// The cluster's namespaces, for -n/--namespace.
cli::CompletionFunc CompleteNamespaces(factory::Factory& f);
// Sets CompleteNamespaces on the --namespace flag of tree and of every
// command below it that has one.
void CompleteNamespaceFlags(cli::Command& tree, factory::Factory& f);

}  // namespace tarvex::cmd::backup
