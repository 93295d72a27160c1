#include "cmd/backup/list.h"

#include "cmd/backup/backup_client.h"

namespace tarvex::cmd::backup {

namespace {
constexpr const char* kListShort = "Show the list of the snapshot backup done";
}  // namespace

util::Status listOptions::Run() {
  auto client = getBackupClient(factory, namespace_);
  if (!client.ok()) return client.error();
  auto list = (*client)->ListBackup({});
  if (!list.ok()) return util::Wrapf(list.error(), "could not get backup list: {}");
  return printBackups(*list, output.String(), noHeaders, streams.Out);
}

std::unique_ptr<cli::Command> NewListCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                             factory::Factory& f, cmd::GlobalOptions&) {
  auto o = std::make_shared<listOptions>(cmd::IOStreams{in, out, err}, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list";
  cmd->short_desc = kListShort;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.Bool(&o->noHeaders, "no-headers", "", "if true, print output without headers");
  flags.String(&o->namespace_, "namespace", "n", "namespace scope for the backups");
  flags.Var(&o->output, "output", "o", "output format. one of [table,json,yaml]");
  flags.MarkHidden("no-headers");
  flags.MarkHidden("namespace");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::backup
