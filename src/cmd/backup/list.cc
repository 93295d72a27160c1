#include "cmd/backup/list.h"

#include "backup/records.h"
#include "kube/objects.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

const listingKind kBackupListing{
    .use = "list",
    .shortDesc = "Show the list of the snapshot backup done",
    .namespaceHelp = "namespace scope for the backups",
    .failure = "could not get backup list",
    .header = {"NAME", "STATUS", "CREATION", "EXPIRATION"},
    .wideHeader = {"ERRORS", "WARNINGS"},
    .rows = [](bk::Interface& client) -> util::Result<std::vector<tableRow>> {
      TARVEX_ASSIGN_OR_RETURN(auto list, client.ListBackup({}));
      std::vector<tableRow> rows;
      for (const auto& b : list.Items)
        rows.push_back({b.Name, b.Status, timeCell(b.Creation), timeCell(b.Expiration)});
      return rows;
    },
    .objects = [](bk::Interface& client) { return client.BackupObjects(); },
    .wideRow =
        [](const boost::json::object& obj) {
          bk::Backup b = bk::backupRecordOf(obj);
          return tableRow{b.Name,
                          b.Status,
                          timeCell(b.Creation),
                          timeCell(b.Expiration),
                          std::to_string(kube::IntField(obj, {"status", "errors"})),
                          std::to_string(kube::IntField(obj, {"status", "warnings"}))};
        },
};

}  // namespace

// Without -n the client keeps its own namespace.
listOptions::listOptions(cmd::IOStreams s, factory::Factory& f) : listingOptions(s, f, kBackupListing, "") {}

std::unique_ptr<cli::Command> NewListCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                             cmd::GlobalOptions&) {
  return newListingCommand(std::make_shared<listOptions>(streams, f));
}

}  // namespace tarvex::cmd::backup
