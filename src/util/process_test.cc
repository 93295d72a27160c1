/*
 * Runs real /bin/sh children through RunProcess and checks the returned status or error along with
 * the bytes that reached the caller's strings and streams. A test fills in a ProcessSpec, usually
 * from Shell, wires the streams it cares about and leaves the others inherited. Some tests change
 * state that belongs to the whole process, namely PATH, the environment, the working directory and
 * signal handling, so they rely on that state being put back and on no other test running beside
 * them in the same process.
 */
#include "util/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fake_clock.h"
#include "support/files.h"

namespace tarvex::util {
namespace {

namespace fs = std::filesystem;

// The program path holds a slash, so RunProcess skips LookPath and these children start whatever
// PATH says.
ProcessSpec Shell(std::string script) {
  ProcessSpec spec;
  spec.Program = "/bin/sh";
  spec.Args = {"-c", std::move(script)};
  return spec;
}

// Sets PATH for one test and puts the old value back.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    // The value is copied at once because the pointer from getenv may no longer be valid after
    // setenv.
    if (const char* old = std::getenv("PATH")) old_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() {
    if (old_) {
      ::setenv("PATH", old_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  // Empty when PATH was not set at all, which differs from PATH set to "": LookPath searches
  // /bin:/usr/bin for the first and the current directory for the second.
  std::optional<std::string> old_;
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {}

  std::string WriteFile(const std::string& name, const std::string& text, fs::perms perms) {
    fs::path p = dir_ / name;
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before its permissions change or anything runs it.
    std::ofstream(p) << text;
    fs::permissions(p, perms);
    return p.string();
  }

  // Must stay above dir_, whose initializer reads it: members are initialized in the order they
  // are declared.
  tarvex::testing::TempDir temp_;
  fs::path dir_ = temp_.path();
};

TEST_F(ProcessTest, AChildPastItsTimeoutIsKilledAndTheRunSaysSo) {
  // With exec the shell becomes the sleep, so SIGKILL ends the very process that holds the output
  // pipe. A separate sleep would outlive the shell and keep that pipe open.
  ProcessSpec spec = Shell("exec sleep 30");
  spec.Timeout = std::chrono::milliseconds(50);
  std::string out;
  spec.Stdout = ProcessOutput::Text(&out);
  auto st = RunProcess(spec);
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_TRUE(st->TimedOut);
  EXPECT_EQ(st->Signal, SIGKILL);

  // Within its time it runs as ever.
  spec = Shell("echo done");
  spec.Timeout = std::chrono::seconds(30);
  // Text appends to the string, so the comparison below also shows that the killed child left
  // nothing in it.
  spec.Stdout = ProcessOutput::Text(&out);
  auto ok = RunProcess(spec);
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_EQ(out, "done\n");
}

TEST_F(ProcessTest, ReportsHowTheChildEnded) {
  struct Case {
    std::string script;
    int code;
    int signal;
    std::string text;
  };
  // $$ is the shell's own pid, so the signal ends the direct child and not a helper. Such a child
  // has code -1, which is why comparing the code with 0 is enough to predict Success below.
  std::vector<Case> cases = {
      {"exit 0", 0, 0, "exit status 0"},
      {"exit 3", 3, 0, "exit status 3"},
      {"kill -TERM $$", -1, SIGTERM, "signal: terminated"},
      {"kill -KILL $$", -1, SIGKILL, "signal: killed"},
  };
  for (const Case& c : cases) {
    auto st = RunProcess(Shell(c.script));
    ASSERT_TRUE(st.ok()) << c.script << ": " << st.error().Message();
    EXPECT_EQ(st->Code, c.code) << c.script;
    EXPECT_EQ(st->Signal, c.signal) << c.script;
    EXPECT_EQ(st->String(), c.text) << c.script;
    EXPECT_EQ(st->Success(), c.code == 0) << c.script;
  }
}

TEST_F(ProcessTest, AProgramThatCannotStartIsAnErrorWordedAsGoDoes) {
  std::string plain = WriteFile("plain", "not a program\n", fs::perms::owner_read | fs::perms::owner_write);
  std::string tool = WriteFile("tool", "#!/bin/sh\nexit 0\n", fs::perms::owner_all);
  struct Case {
    std::string program;
    std::string path;  // PATH for the case
    std::string want;
    bool not_found;
  };
  // The wording depends on the slash: a bare name fails in LookPath with "exec:", while a path
  // goes straight to posix_spawn and fails with "fork/exec".
  std::vector<Case> cases = {
      {"tarvex-no-such-program", "/usr/bin:/bin",
       "exec: \"tarvex-no-such-program\": executable file not found in $PATH", true},
      // A file that is there but may not be run is passed over in PATH.
      {"plain", dir_.string(), "exec: \"plain\": executable file not found in $PATH", true},
      {dir_.string() + "/missing", "/usr/bin",
       "fork/exec " + dir_.string() + "/missing: no such file or directory", true},
      {plain, "/usr/bin", "fork/exec " + plain + ": permission denied", true},
      // An empty PATH entry means the current directory, which is refused.
      {"tool", ":/usr/bin", "exec: \"tool\": cannot run executable found relative to current directory",
       false},
  };
  fs::path cwd = fs::current_path();
  // Makes the empty PATH entry resolve to ./tool, which exists here and so reaches the refusal
  // instead of being passed over.
  fs::current_path(dir_);
  for (const Case& c : cases) {
    ScopedPath path(c.path);
    ProcessSpec spec;
    spec.Program = c.program;
    auto st = RunProcess(spec);
    ASSERT_FALSE(st.ok()) << c.program;
    EXPECT_EQ(st.error().Message(), c.want);
    const auto* detail = st.error().As<ExecErrorDetail>();
    ASSERT_NE(detail, nullptr) << c.program;
    EXPECT_EQ(detail->NotFound(), c.not_found) << c.program;
    EXPECT_EQ(detail->Program(), c.program);
  }
  fs::current_path(cwd);
  {
    // The missing directory comes first to show that a failed stat moves the search on to the next
    // entry.
    ScopedPath path("/nonexistent-dir:" + dir_.string());
    auto found = LookPath("tool");
    ASSERT_TRUE(found.ok()) << found.error().Message();
    EXPECT_EQ(*found, tool);
  }
}

TEST_F(ProcessTest, WiresEachStreamAsAsked) {
  // Larger than a pipe's buffer both ways, so feeding and draining must
  // interleave.
  std::string big(1 << 20, 'x');
  // Newlines 97 bytes apart do not line up with 64 KiB chunks (65536 leaves 61 over), so chunks
  // written in the wrong order would change the text.
  for (size_t i = 0; i < big.size(); i += 97) big[i] = '\n';
  std::string out, err;
  // cat ends only at end of input, so "done" appears only if RunProcess closes its end of the pipe
  // after the last byte.
  ProcessSpec cat = Shell("cat; echo done >&2");
  cat.Stdin = ProcessInput::Text(big);
  cat.Stdout = ProcessOutput::Text(&out);
  cat.Stderr = ProcessOutput::Text(&err);
  auto st = RunProcess(cat);
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(out, big);
  EXPECT_EQ(err, "done\n");

  std::istringstream in("hello\n");
  std::ostringstream upper;
  ProcessSpec tr = Shell("tr a-z A-Z");
  tr.Stdin = ProcessInput::Stream(in);
  tr.Stdout = ProcessOutput::Stream(upper);
  ASSERT_TRUE(RunProcess(tr).ok());
  EXPECT_EQ(upper.str(), "HELLO\n");

  // The prefix must survive because Text appends, and /dev/null gives cat its end of input at
  // once.
  std::string from_null = "unchanged:";
  ProcessSpec null_in = Shell("cat; echo end");
  null_in.Stdin = ProcessInput::Null();
  null_in.Stdout = ProcessOutput::Text(&from_null);
  null_in.Stderr = ProcessOutput::Null();
  ASSERT_TRUE(RunProcess(null_in).ok());
  EXPECT_EQ(from_null, "unchanged:end\n");
}

TEST_F(ProcessTest, OutputPastItsLimitEndsTheChildAndTheRun) {
  struct Case {
    std::string script;
    bool ok;
  };
  // Deliver tests the size before appending: 0 + 10 > 10 is false and the text is kept, while 0 +
  // 11 > 10 refuses the whole chunk. The string therefore never passes 10 bytes, even on failure.
  const std::vector<Case> cases = {
      {"printf 0123456789", true},                        // exactly the limit
      {"printf 0123456789a", false},                      // one byte more
      {"exec yes", false},                                // ends on its broken pipe
      {"trap '' PIPE; while :; do echo x; done", false},  // ends only when killed
  };
  for (const auto& c : cases) {
    std::string out;
    ProcessSpec spec = Shell(c.script);
    spec.Stdout = ProcessOutput::Text(&out, 10);
    auto st = RunProcess(spec);
    EXPECT_EQ(st.ok(), c.ok) << c.script;
    if (!c.ok && !st.ok()) {
      EXPECT_EQ(st.error().Message(), "reading stdout of the child: more than 10 bytes") << c.script;
    }
    EXPECT_LE(out.size(), 10u) << c.script;
  }
}

TEST_F(ProcessTest, AChildThatStopsReadingItsInputIsNoFailure) {
  std::string out;
  ProcessSpec head = Shell("head -c 3");
  // 4 MiB is far more than a pipe normally holds, so input is still unsent when head exits.
  // Whether the write then meets EPIPE or the exit is noticed first, the input is dropped without
  // an error.
  head.Stdin = ProcessInput::Text(std::string(4 << 20, 'y'));
  head.Stdout = ProcessOutput::Text(&out);
  auto st = RunProcess(head);
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(st->Code, 0);
  EXPECT_EQ(out, "yyy");
}

TEST_F(ProcessTest, TheEnvironmentIsExactlyTheOneGiven) {
  std::string out;
  // ${HOME-no home} gives its fallback only when HOME is unset, which proves that our own
  // variables are not merged into the given list.
  ProcessSpec env = Shell("echo \"$GREETING ${HOME-no home}\"");
  env.Env = std::vector<std::string>{"GREETING=hi there"};
  env.Stdout = ProcessOutput::Text(&out);
  ASSERT_TRUE(RunProcess(env).ok());
  EXPECT_EQ(out, "hi there no home\n");

  ::setenv("TARVEX_PROCESS_TEST", "inherited", 1);
  std::string inherited;
  ProcessSpec ours = Shell("echo $TARVEX_PROCESS_TEST");
  ours.Stdout = ProcessOutput::Text(&inherited);
  ASSERT_TRUE(RunProcess(ours).ok());
  ::unsetenv("TARVEX_PROCESS_TEST");
  EXPECT_EQ(inherited, "inherited\n");
}

TEST_F(ProcessTest, ASignalWeReceiveIsPassedToTheForegroundChildAndReported) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::string name = sig == SIGINT ? "INT" : sig == SIGTERM ? "TERM" : "HUP";
    // The child signals us, we pass the signal back, its trap answers. The
    // loop is bounded so that a broken forwarding fails instead of hanging.
    std::string out;
    // $PPID is this test process. The handler writes the signal's number to a pipe, and the poll
    // loop reads it and sends the signal to the child. The shell runs its trap between the short
    // sleeps, so code 7 means the signal came back and code 9 means about a second (100 times 0.01
    // s) passed without it.
    ProcessSpec spec = Shell("trap 'echo passed; exit 7' " + name + "; kill -" + name +
                             " $PPID; i=0; while [ $i -lt 100 ]; do sleep 0.01; i=$((i+1)); done; exit 9");
    spec.Stdout = ProcessOutput::Text(&out);
    spec.ForwardSignals = true;
    auto st = RunProcess(spec);
    ASSERT_TRUE(st.ok()) << st.error().Message();
    EXPECT_EQ(st->Interrupted, sig) << name;
    EXPECT_EQ(st->Code, 7) << name;
    EXPECT_EQ(out, "passed\n") << name;
    // Our own disposition is back to what it was.
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << name;
  }
}

}  // namespace
}  // namespace tarvex::util

namespace tarvex::util {
namespace {

// A child that exits while a process it started still holds its output:
// the run ends after the grace, with what the child wrote.
TEST(ProcessBounds, OutputHeldByAGrandchildIsReadOnlyForTheGrace) {
  // The background sleep inherits the output pipe and holds it for 30 seconds. With a zero grace
  // the run would wait for it and miss the 10 second bound below. Its pid is printed first so that
  // the test can end it.
  ProcessSpec spec = Shell("sleep 30 & echo $!; echo done");
  std::string out;
  spec.Stdout = ProcessOutput::Text(&out);
  spec.OutputGrace = std::chrono::milliseconds(100);
  auto start = std::chrono::steady_clock::now();
  auto ran = RunProcess(spec);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(ran.ok()) << ran.error().Message();
  EXPECT_EQ(ran->Code, 0);
  EXPECT_LT(took, std::chrono::seconds(10));
  // Stops the test before the kill if nothing was read: atoi would give 0, and kill with pid 0
  // signals the test's own process group. On good output atoi stops at the first newline and
  // yields the sleep's pid.
  ASSERT_NE(out.find("\ndone\n"), std::string::npos) << out;
  ::kill(std::atoi(out.c_str()), SIGKILL);
}

// The bound runs on the clock it is given: a test's clock lets it pass at
// once, and the child is killed.
TEST(ProcessBounds, AChildPastItsTimeoutIsKilledAndReported) {
  tarvex::testing::FakeClock clock;
  tarvex::testing::TimePassing passing(clock);
  ProcessSpec spec = Shell("exec sleep 30");
  // Five minutes on the fake clock must pass within ten real seconds, and well before the sleep
  // would end by itself.
  spec.Timeout = std::chrono::minutes(5);
  spec.TimeoutClock = &clock;
  auto start = std::chrono::steady_clock::now();
  auto ran = RunProcess(spec);
  ASSERT_TRUE(ran.ok()) << ran.error().Message();
  EXPECT_TRUE(ran->TimedOut);
  EXPECT_EQ(ran->Signal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // A child done in time is not touched.
  ProcessSpec quick = Shell("exit 3");
  // With no TimeoutClock this bound is on the system's clock. Stopping the watchdog wakes its
  // thread early, so the run does not last the five minutes.
  quick.Timeout = std::chrono::minutes(5);
  auto fine = RunProcess(quick);
  ASSERT_TRUE(fine.ok());
  EXPECT_FALSE(fine->TimedOut);
  EXPECT_EQ(fine->Code, 3);
}

}  // namespace
}  // namespace tarvex::util
