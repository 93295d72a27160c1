#include "cmd/health/waiting_line.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

#include "cmd/health/test.h"
#include "support/fake_clock.h"
#include "support/fake_factory.h"

namespace tarvex::cmd::health {
namespace {

namespace probe = tarvex::health;

// An error stream the waiting line's thread writes while the test reads it.
class SharedText : public std::streambuf {
 public:
  std::string Text() {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }
  // Blocks (at most five seconds of real time) until part was written.
  bool AwaitText(const std::string& part) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return text_.find(part) != std::string::npos; });
  }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      text_.append(s, static_cast<size_t>(n));
    }
    cv_.notify_all();
    return n;
  }
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string text_;
};

// A factory that hands out nothing but its clock.
// No client at all, only the clock the waiting line counts on.
class ClockOnlyFactory : public tarvex::testing::FakeFactory {
 public:
  explicit ClockOnlyFactory(util::Clock& c) : FakeFactory("the waiting line") { clock = &c; }
};

// A test that takes its time: run calls what happens while it waits.
class SlowTester : public probe::Tester {
 public:
  SlowTester(std::string waiting_for, std::function<void()> run)
      : waiting_for_(std::move(waiting_for)), run_(std::move(run)) {}
  probe::Report Test() override {
    if (run_) run_();
    probe::Report r;
    r.Add({"T", "done", probe::StatusHealthy});
    return r;
  }
  std::string WaitingFor() const override { return waiting_for_; }

 private:
  std::string waiting_for_;
  std::function<void()> run_;
};

TEST(WaitingLineTest, ATerminalSeesWhatEachTestWaitsForWithTheTimeThenNothing) {
  testing::FakeClock clock;
  ClockOnlyFactory f(clock);
  SharedText err_text;
  std::ostream err(&err_text);
  std::istringstream in;
  std::ostringstream out;
  testOptions opts{{in, out, err}, f, [&](factory::Factory&) -> util::Result<Testers> {
                     Testers t;
                     t.push_back(std::make_unique<SlowTester>("the Gatekeeper policy", [&] {
                       // The line counts the seconds as the clock moves.
                       ASSERT_TRUE(clock.AwaitWaiters(1));
                       clock.Advance(std::chrono::seconds(2));
                       ASSERT_TRUE(err_text.AwaitText("\rwaiting for the Gatekeeper policy, 2s\x1b[K"));
                     }));
                     t.push_back(std::make_unique<SlowTester>("the Istio validation workload", nullptr));
                     return t;
                   }};
  opts.errIsTerminal = [](const std::ostream&) { return true; };
  ASSERT_TRUE(opts.Run().ok());
  std::string text = err_text.Text();
  EXPECT_TRUE(text.starts_with("\rwaiting for the Gatekeeper policy, 0s\x1b[K")) << text;
  EXPECT_NE(text.find("\r\x1b[K\rwaiting for the Istio validation workload, 0s\x1b[K"), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\r\x1b[K")) << text;
  // The report itself is unchanged, on its own stream.
  EXPECT_EQ(out.str(), "\u2714 [T] done\n\u2714 [T] done\n");

  // Not a terminal: not a byte more.
  SharedText quiet_text;
  std::ostream quiet(&quiet_text);
  testOptions plain{{in, out, quiet}, f, [](factory::Factory&) -> util::Result<Testers> {
                      Testers t;
                      t.push_back(std::make_unique<SlowTester>("the Gatekeeper policy", nullptr));
                      return t;
                    }};
  plain.errIsTerminal = [](const std::ostream&) { return false; };
  ASSERT_TRUE(plain.Run().ok());
  EXPECT_EQ(quiet_text.Text(), "");
}

}  // namespace
}  // namespace tarvex::cmd::health
