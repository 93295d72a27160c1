#include "cmd/backup/delete.h"

#include "cmd/backup/backup_client.h"
#include "cmd/backup/name_completion.h"
#include "cmd/util/confirmation.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {
constexpr const char* kDeleteShort = "Delete the snapshot backup";
}  // namespace

util::Status deleteOptions::Complete(const cli::Args& args) {
  names = args;
  return util::Ok();
}

util::Status deleteOptions::Validate() {
  if (all == !names.empty()) {
    return util::Error::New("delete command exactly accept one of: specific backup name(s) or --all flag");
  }
  return util::Ok();
}

util::Status deleteOptions::Run() {
  if (!force) {
    cmd::ConfirmationOptions question{5, &streams.In, &streams.Out,
                                      "Are you sure you want to delete backup? [y/n]\n"};
    auto yes = question.GetConfirmation();
    if (!yes.ok()) return yes.error();
    if (!*yes) return util::Ok();
  }
  auto client = getBackupClient(factory, namespace_);
  if (!client.ok()) return client.error();
  auto deleted = (*client)->DeleteBackups({
      [a = all](bk::deleteOptions& o) { o.all = a; },
      [n = names](bk::deleteOptions& o) { o.names = n; },
  });
  if (!deleted.ok()) return util::Wrapf(deleted.error(), "could not delete backup: {}");
  streams.Out << "The delete request is submitted successfully" << std::flush;
  return util::Ok();
}

std::unique_ptr<cli::Command> NewDeleteCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                               factory::Factory& f, cmd::GlobalOptions&) {
  auto o = std::make_shared<deleteOptions>(cmd::IOStreams{in, out, err}, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "delete (name | --all)";
  cmd->short_desc = kDeleteShort;
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.String(&o->namespace_, "namespace", "n", "namespace scope for the backups (default velero)");
  flags.Bool(&o->all, "all", "a", "Delete all the snapshots");
  flags.Bool(&o->force, "force", "f", "Forcibly delete the snapshot without confirmation");
  flags.MarkHidden("namespace");
  cmd->valid_args_function = CompleteBackupNames(f);
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    TARVEX_RETURN_IF_ERROR(o->Validate());
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::backup
