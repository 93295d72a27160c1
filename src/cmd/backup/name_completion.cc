#include "cmd/backup/name_completion.h"

#include <string>
#include <vector>

#include "cmd/backup/backup_client.h"
#include "kube/client.h"
#include "kube/objects.h"

namespace tarvex::cmd::backup {
namespace {

std::string namespaceFlag(cli::Command& cmd) {
  cli::Flag* flag = cmd.FindFlag("namespace");
  return flag != nullptr ? flag->value->String() : "";
}

using NamesFunc = util::Result<std::vector<std::string>> (*)(tarvex::backup::Interface&);

util::Result<std::vector<std::string>> backupNames(tarvex::backup::Interface& client) {
  TARVEX_ASSIGN_OR_RETURN(auto listed, client.ListBackup({}));
  std::vector<std::string> names;
  for (const auto& b : listed.Items) names.push_back(b.Name);
  return names;
}

util::Result<std::vector<std::string>> restoreNames(tarvex::backup::Interface& client) {
  TARVEX_ASSIGN_OR_RETURN(auto listed, client.RestoreHistory());
  std::vector<std::string> names;
  for (const auto& r : listed.Items) names.push_back(r.Name);
  return names;
}

// What list returns that begins with to_complete, less the names in skip.
cli::Completions namesFromCluster(factory::Factory& f, cli::Command& cmd, NamesFunc list,
                                  const std::string& to_complete, const cli::Args& skip) {
  auto client = getBackupClient(f, namespaceFlag(cmd));
  if (!client.ok()) return cli::NoCompletions();
  auto names = list(**client);
  if (!names.ok()) return cli::NoCompletions();
  return cli::NamesWithPrefix(*names, to_complete, skip);
}

// The names list returns, offered as completions of the command's arguments.
cli::CompletionFunc completeArguments(factory::Factory& f, size_t max_args, NamesFunc list) {
  return [&f, max_args, list](cli::Command& cmd, const cli::Args& args,
                              const std::string& to_complete) -> cli::Completions {
    if (args.size() >= max_args || cmd.FlagChanged("all")) return cli::NoCompletions();
    return namesFromCluster(f, cmd, list, to_complete, args);
  };
}

}  // namespace

cli::CompletionFunc CompleteBackupNames(factory::Factory& f, size_t max_args) {
  return completeArguments(f, max_args, backupNames);
}

cli::CompletionFunc CompleteBackupNameValue(factory::Factory& f) {
  return [&f](cli::Command& cmd, const cli::Args&, const std::string& to_complete) {
    return namesFromCluster(f, cmd, backupNames, to_complete, {});
  };
}

cli::CompletionFunc CompleteRestoreNames(factory::Factory& f, size_t max_args) {
  return completeArguments(f, max_args, restoreNames);
}

cli::CompletionFunc CompleteNamespaces(factory::Factory& f) {
  return [&f](cli::Command&, const cli::Args&, const std::string& to_complete) -> cli::Completions {
    auto connection = f.KubeClient();
    if (!connection.ok()) return cli::NoCompletions();
    kube::ListOptions everything;
    everything.Limit = 0;  // one request, however many there are
    auto listed = (*connection)->RESTClient().Namespaces().List(everything);
    if (!listed.ok()) return cli::NoCompletions();
    std::vector<std::string> names;
    for (const auto& item : listed->Items) {
      if (!item.is_object()) continue;
      names.push_back(kube::Name(item.as_object()));
    }
    return cli::NamesWithPrefix(names, to_complete);
  };
}

void CompleteNamespaceFlags(cli::Command& tree, factory::Factory& f) {
  if (tree.Flags().Lookup("namespace") != nullptr)
    (void)tree.RegisterFlagCompletionFunc("namespace", CompleteNamespaces(f));
  for (const auto& child : tree.Commands()) CompleteNamespaceFlags(*child, f);
}

}  // namespace tarvex::cmd::backup
