#include <boost/json/object.hpp>

#include "backup/client.h"
#include "backup/errors.h"
#include "kube/objects.h"
#include "log/logger.h"
#include "util/interrupt_hold.h"

namespace tarvex::backup {

util::Status Client::RestoreLogs(const std::string& name,
                                 const std::vector<RestoreLogsOptionHandler>& handlers) {
  std::vector<RestoreLogsOptionHandler> all = handlers;
  // Appended last, so that they always win: the log is fetched the one way,
  // with the download server's certificate checked against the system's
  // roots.
  all.push_back([](restoreLogOptions& o) { o.stream = wrapperStream; });
  all.push_back([](restoreLogOptions& o) { o.timeout = std::chrono::minutes(5); });
  all.push_back([](restoreLogOptions& o) { o.insecureSkipTLSVerify = false; });
  all.push_back([](restoreLogOptions& o) { o.caCertFile.clear(); });
  all.push_back([this](restoreLogOptions& o) { o.clock = clock_; });
  return restoreLogsWrapper(name, all);
}

util::Status Client::restoreLogsWrapper(const std::string& name,
                                        const std::vector<RestoreLogsOptionHandler>& handlers) {
  restoreLogOptions o;
  for (const auto& h : handlers) h(o);
  log::Debug(fmt::format("preparing for restore logs: {} at namespace: {}", name, namespace_));
  auto restore = resource("restores").Get(name);
  if (!restore.ok()) {
    log::Error(
        fmt::format("restore logs for {} failed to get the restore object from cluster at namespace {}: {}",
                    name, namespace_, restore.error().Message()));
    return util::Wrapf(matchCustomError(restore.error()), "cannot stream restore logs: {}");
  }
  std::string phase = kube::StringField(*restore, {"status", "phase"});
  if (phase != "Completed" && phase != "PartiallyFailed" && phase != "Failed") {
    log::Error(fmt::format("restore log display failed for {}, restore at phase {} at namespace {}", name,
                           phase, namespace_));
    return util::Errorf("restore is in {} phase, logs are not available until the restore process completes",
                        phase);
  }
  auto streamed = o.stream(namespace_, name, "RestoreLog", o);
  if (!streamed.ok()) {
    // An interrupt ends the command as the signal does, without a word.
    if (util::InterruptSignal(streamed.error()) != 0) return streamed;
    log::Error(fmt::format("streaming restore logs {} failed at namespace {}: {}", name, namespace_,
                           streamed.error().Message()));
    // Not mapped: the text says what to check.
    if (streamed.error().Is(ErrDownloadNotAnswered()))
      return util::Wrapf(streamed.error(), "cannot stream restore logs: {}");
    return util::Wrapf(matchCustomError(streamed.error()), "cannot stream restore logs: {}");
  }
  log::Debug("restore logs streamed successfully");
  return util::Ok();
}

}  // namespace tarvex::backup
