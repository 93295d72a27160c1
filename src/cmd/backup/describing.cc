#include "cmd/backup/describing.h"

#include <sstream>

#include "backup/errors.h"
#include "cmd/backup/backup_client.h"
#include "cmd/util/write_output.h"

namespace tarvex::cmd::backup {

util::Status describingOptions::Complete(const cli::Args& args) {
  name = args[0];
  return util::Ok();
}

util::Status describingOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
  auto object = kind.get(*client, name);
  if (!object.ok()) {
    // "backup NAME not found" says it all.
    if (object.error().Is(tarvex::backup::ErrNotFound())) return object.error();
    return util::WrapText(object.error(), fmt::format("{}: {}", kind.failure, object.error().Message()));
  }
  if (output.String() != "text") return printObject(*object, output.String(), streams.Out);
  // The block is the whole answer: one that cannot be written fails the
  // command, as the JSON and YAML forms do.
  std::ostringstream block;
  printTable({}, kind.rows(*object), true, block);
  if (auto written = WriteOutput(streams.Out, block.str()); !written.ok())
    return util::Wrapf(written.error(), "unable to write output: {}");
  return util::Ok();
}

std::unique_ptr<cli::Command> newDescribingCommand(std::shared_ptr<describingOptions> o) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "describe NAME";
  cmd->short_desc = o->kind.shortDesc;
  cmd->long_desc = o->kind.longDesc;
  cmd->example = o->kind.example;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.String(&o->namespace_, "namespace", "n", "namespace scope for the backups (default velero)");
  flags.Var(&o->output, "output", "o", "output format. one of [text,json,yaml]");
  flags.MarkHidden("namespace");
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::backup
