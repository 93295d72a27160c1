#include <boost/json/array.hpp>

#include "backup/client.h"
#include "backup/errors.h"
#include "backup/records.h"
#include "encoding/json_writer.h"
#include "kube/objects.h"
#include "log/logger.h"

namespace tarvex::backup {

util::Result<RestoreListOutput> Client::RestoreHistory() {
  log::Info(fmt::format("listing restore from namespace {}", namespace_));
  std::vector<Created<backup::Restore>> found;
  kube::ListOptions lo;
  lo.Limit = 0;
  auto st = resource("restores").ListPages(lo, [&](kube::ListPage&& page) {
    if (page.Restarted) found.clear();
    for (const auto& item : page.Items) {
      if (!item.is_object()) continue;
      const auto& obj = item.get_object();
      found.push_back({kube::StringField(obj, {"metadata", "creationTimestamp"}), restoreRecord(obj)});
    }
    return util::Ok();
  });
  if (!st.ok()) {
    log::Error(
        fmt::format("restore history list failed at namespace {}: {}", namespace_, st.error().Message()));
    return util::Wrapf(matchCustomError(st.error()), "cannot list restore from namespace {}: {}", namespace_);
  }
  RestoreListOutput out{namespace_, sortByCreation(std::move(found))};
  if (log::Enabled(log::Level::Debug))
    log::Debug("returning restore list", {{"restoreList", encoding::ToJSON(RestoreListOutputNode(out))}});
  return out;
}

}  // namespace tarvex::backup
