#include "cmd/backup/deletion.h"

#include "cmd/backup/backup_client.h"
#include "cmd/util/confirmation.h"

namespace tarvex::cmd::backup {

util::Status deletionOptions::Complete(const cli::Args& args) {
  names = args;
  return util::Ok();
}

util::Status deletionOptions::Validate() {
  if (all == !names.empty()) return util::Error::New(kind.argumentRule);
  return util::Ok();
}

util::Status deletionOptions::Run() {
  if (!force) {
    cmd::ConfirmationOptions question{5, &streams.In, &streams.Out, kind.question};
    TARVEX_ASSIGN_OR_RETURN(bool yes, question.GetConfirmation());
    if (!yes) return util::Ok();
  }
  TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
  auto deleted = kind.call(*client, all, names);
  if (!deleted.ok())
    return util::WrapText(deleted.error(), fmt::format("{}: {}", kind.failure, deleted.error().Message()));
  streams.Out << "The delete request is submitted successfully" << std::flush;
  return util::Ok();
}

std::unique_ptr<cli::Command> newDeletionCommand(std::shared_ptr<deletionOptions> o) {
  const deletionKind& kind = o->kind;
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = kind.use;
  cmd->short_desc = kind.shortDesc;
  cmd->long_desc = kind.longDesc;
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.String(&o->namespace_, "namespace", "n", kind.namespaceHelp);
  flags.Bool(&o->all, "all", "a", kind.allHelp);
  flags.Bool(&o->force, "force", "f", kind.forceHelp);
  flags.MarkHidden("namespace");
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    TARVEX_RETURN_IF_ERROR(o->Validate());
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::backup
