#include "cncf/istio/pod_wait.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <deque>

#include "support/fake_clock.h"

namespace tarvex::cncf::istio {
namespace {

using std::chrono::milliseconds;

// A watch that hands out scripted steps: an event, an end of the stream, or
// silence for the rest of the caller's timeout, which moves the clock on.
class ScriptedWatcher : public kube::Watcher {
 public:
  struct Step {
    std::optional<kube::WatchEvent> event;
    std::optional<util::Error> end;
  };
  ScriptedWatcher(std::deque<Step> steps, bool* stopped, testing::FakeClock* clock)
      : steps_(std::move(steps)), stopped_(stopped), clock_(clock) {}

  util::Result<std::optional<kube::WatchEvent>> Next(milliseconds timeout) override {
    if (steps_.empty()) {
      clock_->Advance(timeout);
      return std::optional<kube::WatchEvent>();
    }
    Step s = std::move(steps_.front());
    steps_.pop_front();
    if (s.end) return *s.end;
    return s.event;
  }
  void Stop() override { *stopped_ = true; }

 private:
  std::deque<Step> steps_;
  bool* stopped_;
  testing::FakeClock* clock_;
};

ScriptedWatcher::Step Event(std::string type, std::string json) {
  return {kube::WatchEvent{std::move(type), boost::json::parse(json).as_object()}, std::nullopt};
}
ScriptedWatcher::Step Pod(std::string type, std::string phase) {
  return Event(std::move(type), R"({"metadata":{"name":"v"},"status":{"phase":")" + phase + R"("}})");
}

struct WaitCase {
  std::string name;
  std::deque<ScriptedWatcher::Step> steps;
  std::string want_error;  // empty: success
};

TEST(WaitPodRunningTest, EndsOnARunningPodOrWithAnErrorWithinTheTimeout) {
  std::vector<WaitCase> cases = {
      {"running at first event", {Pod("ADDED", "Running")}, ""},
      {"pending then running",
       {Pod("ADDED", "Pending"), Pod("MODIFIED", "Pending"), Pod("MODIFIED", "Running")},
       ""},
      {"running in a deletion event", {Pod("DELETED", "Running")}, ""},
      {"no event at all", {}, "timed out waiting for running event from pod"},
      {"never running",
       {Pod("ADDED", "Pending"), Pod("MODIFIED", "Failed")},
       "timed out waiting for running event from pod"},
      {"error event then silence",
       {Event("ERROR", R"({"kind":"Status","status":"Failure","message":"too old resource version"})")},
       "timed out waiting for running event from pod"},
      {"stream closed",
       {Pod("ADDED", "Pending"), {std::nullopt, util::Error::New("watch closed")}},
       "watch of validation pods ended: watch closed"},
  };
  for (WaitCase& c : cases) {
    bool stopped = false;
    testing::FakeClock clock;
    const util::Clock::TimePoint start = clock.Now();
    auto open = [&]() -> util::Result<std::unique_ptr<kube::Watcher>> {
      return std::unique_ptr<kube::Watcher>(std::make_unique<ScriptedWatcher>(c.steps, &stopped, &clock));
    };
    util::Status s = WaitPodRunning(open, std::chrono::seconds(20), clock);
    if (c.want_error.empty()) {
      EXPECT_TRUE(s.ok()) << c.name << ": " << s.error().Message();
    } else {
      ASSERT_FALSE(s.ok()) << c.name;
      EXPECT_EQ(s.error().Message(), c.want_error) << c.name;
    }
    EXPECT_TRUE(stopped) << c.name;
    // A timeout comes when the whole wait has passed, not before.
    if (c.want_error.rfind("timed out", 0) == 0) {
      EXPECT_EQ(clock.Now() - start, std::chrono::seconds(20)) << c.name;
    }
  }
}

TEST(WaitPodRunningTest, AWatchThatCannotBeOpenedFails) {
  auto open = []() -> util::Result<std::unique_ptr<kube::Watcher>> {
    return util::Error::New("pods is forbidden");
  };
  testing::FakeClock clock;
  util::Status s = WaitPodRunning(open, milliseconds(20000), clock);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "cannot watch validation pods: pods is forbidden");
}

}  // namespace
}  // namespace tarvex::cncf::istio
