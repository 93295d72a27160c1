#include "cmd/backup/restore_history.h"

#include "cmd/backup/backup_client.h"

namespace tarvex::cmd::backup {

namespace {
constexpr const char* kHistoryShort = "Show the restoration history";
}  // namespace

util::Status historyOptions::Run() {
  auto client = getBackupClient(factory, namespace_);
  if (!client.ok()) return client.error();
  auto history = (*client)->RestoreHistory();
  if (!history.ok()) return util::Wrapf(history.error(), "could not get restore history: {}");
  return printRestores(*history, output.String(), noHeaders, streams.Out);
}

std::unique_ptr<cli::Command> NewRestoreHistoryCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                       factory::Factory& f, cmd::GlobalOptions&) {
  auto o = std::make_shared<historyOptions>(cmd::IOStreams{in, out, err}, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "history";
  cmd->short_desc = kHistoryShort;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.Bool(&o->noHeaders, "no-headers", "", "if true, print output without headers");
  flags.String(&o->namespace_, "namespace", "n", "namespace scope for the restores");
  flags.Var(&o->output, "output", "o", "output format. one of [table,json,yaml]");
  flags.MarkHidden("no-headers");
  flags.MarkHidden("namespace");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::backup
