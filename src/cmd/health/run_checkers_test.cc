/*
 * Tests that RunCheckers overlaps the checkers that allow it, keeps the others apart and joins
 * findings in list order. The probes meet on a shared Stage, whose counters and condition variable
 * let them wait for each other, so the overlap is forced by the probes and not left to thread
 * timing.
 */
#include "cmd/health/run_checkers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarvex::cmd::health {
namespace {

namespace probe = tarvex::health;
using std::chrono::seconds;

// What the probes of one run saw of each other.
struct Stage {
  // Guards the counters and finish_order, which probes on several threads change.
  std::mutex mu;
  std::condition_variable cv;
  int started = 0;
  int finished = 0;
  std::vector<int> finish_order;

  // Waits (at most a few seconds: a failing run must still end) for cond.
  bool Await(std::unique_lock<std::mutex>& lock, const std::function<bool()>& cond) {
    // Gives up the lock while waiting, so other probes can move the counters, and returns false if
    // cond still fails after five seconds.
    return cv.wait_for(lock, seconds(5), cond);
  }
};

// Starts, waits until `together` probes have started, then finishes only
// after every probe with a higher index has: the last one listed ends first.
class OverlappingProbe : public probe::Checker {
 public:
  OverlappingProbe(Stage* stage, int index, int together, bool* overlapped)
      : stage_(stage), index_(index), together_(together), overlapped_(overlapped) {}
  probe::Report Check() override {
    std::unique_lock<std::mutex> lock(stage_->mu);
    ++stage_->started;
    stage_->cv.notify_all();
    // Run one after another, the first probe would never see the others start: its wait times out
    // and the flag is cleared, still under the lock.
    if (!stage_->Await(lock, [&] { return stage_->started >= together_; })) *overlapped_ = false;
    // With together_ = 3, index 2 waits for 0 finished probes, index 1 for 1 and index 0 for 2,
    // which gives the finish order 2, 1, 0.
    stage_->Await(lock, [&] { return stage_->finished >= together_ - 1 - index_; });
    ++stage_->finished;
    stage_->finish_order.push_back(index_);
    stage_->cv.notify_all();
    probe::Report r;
    // Two findings per probe, so that a mix of lines from different probes would show.
    r.Add({"P" + std::to_string(index_), "first", probe::StatusHealthy});
    r.Add({"P" + std::to_string(index_), "second", probe::StatusHealthy});
    return r;
  }
  bool RunsBesideOthers() const override { return true; }

 private:
  Stage* stage_;
  int index_;
  int together_;
  bool* overlapped_;
};

// A probe that says nothing of running beside others.
class AloneProbe : public probe::Checker {
 public:
  AloneProbe(Stage* stage, std::thread::id* ran_on, int* others_finished)
      : stage_(stage), ran_on_(ran_on), others_finished_(others_finished) {}
  probe::Report Check() override {
    *ran_on_ = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(stage_->mu);
    *others_finished_ = stage_->finished;
    probe::Report r;
    r.Add({"ALONE", "alone", probe::StatusWarning});
    return r;
  }

 private:
  Stage* stage_;
  std::thread::id* ran_on_;
  int* others_finished_;
};

// The list is P0, ALONE, P1, P2, while the probes finish as 2, 1, 0 and then ALONE. The report
// must follow the list, not the finishing order.
TEST(RunCheckersTest, ProbesRunTogetherAndTheirFindingsKeepTheListOrder) {
  Stage stage;
  bool overlapped = true;
  std::thread::id alone_thread;
  int finished_before_alone = -1;
  std::vector<std::unique_ptr<probe::Checker>> checkers;
  checkers.push_back(std::make_unique<OverlappingProbe>(&stage, 0, 3, &overlapped));
  checkers.push_back(std::make_unique<AloneProbe>(&stage, &alone_thread, &finished_before_alone));
  checkers.push_back(std::make_unique<OverlappingProbe>(&stage, 1, 3, &overlapped));
  checkers.push_back(std::make_unique<OverlappingProbe>(&stage, 2, 3, &overlapped));

  probe::Report report = RunCheckers(checkers);

  EXPECT_TRUE(overlapped) << "the probes ran one after another";
  EXPECT_EQ(stage.finish_order, (std::vector<int>{2, 1, 0}));
  std::vector<std::string> lines;
  for (const auto& r : report.Results) lines.push_back(r.Name + " " + r.Description);
  EXPECT_EQ(lines, (std::vector<std::string>{"P0 first", "P0 second", "ALONE alone", "P1 first", "P1 second",
                                             "P2 first", "P2 second"}));
  // The warning from ALONE alone makes the joined report unsuccessful.
  EXPECT_FALSE(report.IsSuccessful());
  // The probe that did not say it may run beside others ran after them, here.
  EXPECT_EQ(alone_thread, std::this_thread::get_id());
  // All three overlapping probes had finished, although ALONE stands second in the list.
  EXPECT_EQ(finished_before_alone, 3);
}

// Notes how many probes had started before it, and ends at once.
class CountingProbe : public probe::Checker {
 public:
  CountingProbe(Stage* stage, int* started_before) : stage_(stage), started_before_(started_before) {}
  probe::Report Check() override {
    // The post-increment hands back the count from before this probe, so 0 means that nothing had
    // started earlier.
    std::lock_guard<std::mutex> lock(stage_->mu);
    *started_before_ = stage_->started++;
    ++stage_->finished;
    stage_->cv.notify_all();
    return {};
  }
  bool RunsBesideOthers() const override { return true; }

 private:
  Stage* stage_;
  int* started_before_;
};

// CountingProbe counts towards the three that must start. It has also finished once, so index 1
// can end at once and index 0 after it.
TEST(RunCheckersTest, TheFirstProbeCanRunAloneBeforeTheOthersGoTogether) {
  Stage stage;
  int first_saw = -1;
  bool overlapped = true;
  std::vector<std::unique_ptr<probe::Checker>> checkers;
  checkers.push_back(std::make_unique<CountingProbe>(&stage, &first_saw));
  checkers.push_back(std::make_unique<OverlappingProbe>(&stage, 0, 3, &overlapped));
  checkers.push_back(std::make_unique<OverlappingProbe>(&stage, 1, 3, &overlapped));
  probe::Report report = RunCheckers(checkers, /*firstAlone=*/true);
  EXPECT_EQ(first_saw, 0);
  EXPECT_TRUE(overlapped) << "the others ran one after another";
  // Two probes with two findings each; CountingProbe returns an empty report, so P0 comes first.
  ASSERT_EQ(report.Results.size(), 4u);
  EXPECT_EQ(report.Results[0].Name, "P0");
}

TEST(RunCheckersTest, NoProbesGiveAnEmptyReport) { EXPECT_TRUE(RunCheckers({}).Results.empty()); }

}  // namespace
}  // namespace tarvex::cmd::health
