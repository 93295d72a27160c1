#include <boost/json/array.hpp>

#include "backup/client.h"
#include "backup/errors.h"
#include "backup/records.h"
#include "encoding/json_writer.h"
#include "kube/objects.h"
#include "log/logger.h"
#include "util/strings.h"

namespace tarvex::backup {

util::Result<ListOutput> Client::ListBackup(const std::vector<ListOptionHandler>& handlers) {
  backupListOption o;
  for (const auto& h : handlers) h(o);
  log::Info(fmt::format("listing backups from namespace {}", namespace_));
  std::vector<Created<Backup>> found;
  kube::ListOptions lo;
  // One response: a page costs the server a request and us a parse, and a
  // backup keeps only four short fields here.
  lo.Limit = 0;
  auto st = resource("backups").ListPages(lo, [&](kube::ListPage&& page) {
    if (page.Restarted) found.clear();
    found.reserve(found.size() + page.Items.size());
    for (const auto& item : page.Items) {
      if (!item.is_object()) continue;
      const auto& obj = item.get_object();
      found.push_back({kube::StringField(obj, {"metadata", "creationTimestamp"}), backupRecord(obj)});
    }
    return util::Ok();
  });
  if (!st.ok()) {
    log::Error(fmt::format("backup list failed at namespace {}: {}", namespace_, st.error().Message()));
    return util::Wrapf(matchCustomError(st.error()), "cannot list backup from namespace {}: {}", namespace_);
  }
  ListOutput out{namespace_, {}};
  for (auto& b : sortByCreation(std::move(found))) {
    if (o.status.empty() || util::EqualFold(o.status, b.Status)) out.Items.push_back(std::move(b));
  }
  if (log::Enabled(log::Level::Debug))
    log::Debug("returning backup list", {{"backupList", encoding::ToJSON(ListOutputNode(out))}});
  return out;
}

}  // namespace tarvex::backup
