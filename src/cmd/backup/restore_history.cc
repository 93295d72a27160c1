#include "cmd/backup/restore_history.h"

#include "backup/records.h"
#include "kube/objects.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

const listingKind kRestoreListing{
    .use = "history",
    .shortDesc = "Show the restoration history",
    .namespaceHelp = "namespace scope for the restores",
    .failure = "could not get restore history",
    .header = {"NAME", "STATUS", "CREATION", "COMPLETION"},
    .wideHeader = {"ERRORS", "WARNINGS", "BACKUP"},
    .rows = [](bk::Interface& client) -> util::Result<std::vector<tableRow>> {
      TARVEX_ASSIGN_OR_RETURN(auto history, client.RestoreHistory());
      std::vector<tableRow> rows;
      for (const auto& r : history.Items)
        rows.push_back({r.Name, r.Status, timeCell(r.CreationTime), timeCell(r.CompletionTime)});
      return rows;
    },
    .objects = [](bk::Interface& client) { return client.RestoreObjects(); },
    .wideRow =
        [](const boost::json::object& obj) {
          bk::Restore r = bk::restoreRecordOf(obj);
          return tableRow{r.Name,
                          r.Status,
                          timeCell(r.CreationTime),
                          timeCell(r.CompletionTime),
                          std::to_string(kube::IntField(obj, {"status", "errors"})),
                          std::to_string(kube::IntField(obj, {"status", "warnings"})),
                          kube::StringField(obj, {"spec", "backupName"})};
        },
};

}  // namespace

historyOptions::historyOptions(cmd::IOStreams s, factory::Factory& f)
    : listingOptions(s, f, kRestoreListing, "velero") {}

std::unique_ptr<cli::Command> NewRestoreHistoryCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                       cmd::GlobalOptions&) {
  return newListingCommand(std::make_shared<historyOptions>(streams, f));
}

}  // namespace tarvex::cmd::backup
