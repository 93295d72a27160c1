#include "cmd/backup/restore_delete.h"

#include "cmd/backup/backup_client.h"
#include "cmd/backup/name_completion.h"
#include "cmd/util/confirmation.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {
constexpr const char* kDeleteRestoreShort = "Delete the restore history";
constexpr const char* kDeleteRestoreLong =
    "Delete the specified restore history or all the restore history\n\nThe NAME denotes the restore history "
    "name\n";
}  // namespace

util::Status deleteRestoreOptions::Complete(const cli::Args& args) {
  names = args;
  return util::Ok();
}

util::Status deleteRestoreOptions::Validate() {
  if (all == !names.empty()) {
    return util::Error::New("delete command exactly accept one of: specific restore name(s) or --all flag");
  }
  return util::Ok();
}

util::Status deleteRestoreOptions::Run() {
  if (!force) {
    cmd::ConfirmationOptions question{5, &streams.In, &streams.Out,
                                      "Are you sure you want to delete restore history? [y/n]\n"};
    auto yes = question.GetConfirmation();
    if (!yes.ok()) return yes.error();
    if (!*yes) return util::Ok();
  }
  auto client = getBackupClient(factory, namespace_);
  if (!client.ok()) return client.error();
  auto deleted = (*client)->DeleteRestores({
      [a = all](bk::deleteRestoreOptions& o) { o.all = a; },
      [n = names](bk::deleteRestoreOptions& o) { o.names = n; },
  });
  if (!deleted.ok()) return util::Wrapf(deleted.error(), "could not delete restore history: {}");
  streams.Out << "The delete request is submitted successfully" << std::flush;
  return util::Ok();
}

std::unique_ptr<cli::Command> NewDeleteRestoreCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                                      factory::Factory& f, cmd::GlobalOptions&) {
  auto o = std::make_shared<deleteRestoreOptions>(cmd::IOStreams{in, out, err}, f);
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "delete (NAME | --all)";
  cmd->short_desc = kDeleteRestoreShort;
  cmd->long_desc = kDeleteRestoreLong;
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.String(&o->namespace_, "namespace", "n", "Namespace scope for the restore history");
  flags.Bool(&o->all, "all", "a", "Delete all the restore histories");
  flags.Bool(&o->force, "force", "f", "Forcibly delete the restore history without confirmation");
  flags.MarkHidden("namespace");
  cmd->valid_args_function = CompleteRestoreNames(f);
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    TARVEX_RETURN_IF_ERROR(o->Validate());
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::backup
