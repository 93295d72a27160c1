/*
 * Tests the health commands at two levels. The fixture cases run whole command lines against a
 * factory whose Kubernetes connection fails, and look at the output, the error text and how often
 * a connection was asked for. The later cases build checkOptions and testOptions directly and give
 * them getters that return FixedProbe objects, so the findings, their printed order and the final
 * verdict can be tested without a cluster.
 */
#include "cmd/health/health.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cmd/health/check.h"
#include "cmd/health/test.h"
#include "support/fake_factory.h"
#include "support/run_command.h"

namespace tarvex::cmd::health {
namespace {

namespace probe = tarvex::health;

// A factory whose Kubernetes connection cannot be made.
// Every health command asks for the Kubernetes connection first, which
// cannot be made here; any other client is a test failure.
class NoClusterFactory : public tarvex::testing::FakeFactory {
 public:
  NoClusterFactory() : FakeFactory("the health commands") {
    // WithoutAConnectionNothingIsPrinted expects this message word for word, so the two must
    // change together.
    kube.Fail(
        "cannot load kubernetes client: did not find kubeconfig path /nowhere/config: stat /nowhere/config: "
        "no such file or directory");
  }
};

using Outcome = tarvex::testing::CommandRun;

// Google Test builds a new fixture for each test, so the counts in factory_ cover one test only,
// while several Execute calls inside that test add up.
class HealthCommandTest : public ::testing::Test {
 protected:
  Outcome Execute(const cli::Args& args) {
    return tarvex::testing::RunCommand(NewHealthCommand, factory_, args);
  }
  NoClusterFactory factory_;
};

TEST_F(HealthCommandTest, GroupAlonePrintsItsHelpAndSucceeds) {
  Outcome r = Execute({"health"});
  EXPECT_TRUE(r.status.ok());
  EXPECT_NE(r.out.find("Print the health of a component"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("check"), std::string::npos);
  EXPECT_NE(r.out.find("Checks the health of the cluster"), std::string::npos);
  EXPECT_NE(r.out.find("Test the health of the cluster"), std::string::npos);
  // Help has to work on a machine with no kubeconfig, so printing it must not ask for a
  // connection.
  EXPECT_EQ(factory_.kube.asked, 0);
}

TEST_F(HealthCommandTest, CommandsTakeNoArguments) {
  struct Case {
    cli::Args args;
    std::string error;
  } cases[] = {
      {{"health", "check", "extra"}, "unknown command \"extra\" for \"tarvexctl health check\""},
      {{"health", "test", "extra"}, "unknown command \"extra\" for \"tarvexctl health test\""},
      // The group too: an unknown word is an error, not a request for help.
      {{"health", "extra"}, "unknown command \"extra\" for \"tarvexctl health\""},
  };
  for (const Case& c : cases) {
    Outcome r = Execute(c.args);
    // ASSERT rather than EXPECT, because error() on the next line is only meaningful for a failed
    // status.
    ASSERT_FALSE(r.status.ok()) << c.args.back();
    EXPECT_EQ(r.status.error().Message(), c.error);
    EXPECT_EQ(r.out.find("Print the health of a component"), std::string::npos) << r.out;
    // The three cases share one factory, so zero here also covers the cases before this one: bad
    // arguments are refused before a command starts its work.
    EXPECT_EQ(factory_.kube.asked, 0) << c.error;
  }
}

TEST_F(HealthCommandTest, WithoutAConnectionNothingIsPrinted) {
  // The same text as in NoClusterFactory; adjacent literals are joined, so the different line
  // splits make no difference.
  const std::string load =
      "cannot load kubernetes client: did not find kubeconfig path /nowhere/config: stat /nowhere/config: no "
      "such "
      "file or directory";
  Outcome check = Execute({"health", "check"});
  ASSERT_FALSE(check.status.ok());
  EXPECT_EQ(check.status.error().Message(), "failed to create kube client: " + load);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "Error: failed to create kube client: " + load + "\n");

  // The test command wraps the failure twice: testersGetter adds "failed to create kube client: "
  // and Run puts "cannot create the testers: " before it. The check command above adds only the
  // first.
  Outcome test = Execute({"health", "test"});
  ASSERT_FALSE(test.status.ok());
  EXPECT_EQ(test.status.error().Message(),
            "cannot create the testers: failed to create kube client: " + load);
  EXPECT_EQ(test.out, "");
  EXPECT_EQ(test.err, "Error: cannot create the testers: failed to create kube client: " + load + "\n");
}

TEST_F(HealthCommandTest, TestHasItsLongDescriptionAndExample) {
  Outcome r = Execute({"health", "test", "--help"});
  EXPECT_TRUE(r.status.ok());
  // The match spans a line break and keeps the eight-space indent, so it fails if the help rewraps
  // or trims the long description.
  EXPECT_NE(
      r.out.find("        Execute health tests on the cluster using the Kubernetes API. This command will\n"
                 "        perform tests which may temporarily mutate the cluster state."),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("        # Run health tests on the cluster\n        tarvexctl health test"),
            std::string::npos);
}

// A probe that returns fixed findings and counts its runs.
class FixedProbe : public probe::Checker, public probe::Tester {
 public:
  explicit FixedProbe(std::vector<probe::Result> results, int* runs) : runs_(runs) {
    report_.Results = results;
  }
  // The comma operator counts the run first and then returns a copy of the stored report. The
  // count is a plain int, so probes that share one must run one after another.
  probe::Report Check() override { return ++*runs_, report_; }
  probe::Report Test() override { return ++*runs_, report_; }

 private:
  probe::Report report_;
  // Borrowed from the test, whose counter must outlive the probe.
  int* runs_;
};

// One warning among three findings is enough to fail the command, yet B is still run and printed
// after it. Two probes give runs == 2, although they yield three lines.
TEST(CheckOptionsTest, PrintsEveryFindingInProbeOrderThenGivesTheVerdict) {
  NoClusterFactory f;
  std::istringstream in;
  std::ostringstream out, err;
  int runs = 0;
  checkOptions opts{
      {in, out, err}, f, [&](factory::Factory&) -> util::Result<Checkers> {
        Checkers c;
        c.push_back(std::make_unique<FixedProbe>(
            std::vector<probe::Result>{{"A", "a1", probe::StatusHealthy}, {"A", "a2", probe::StatusWarning}},
            &runs));
        c.push_back(std::make_unique<FixedProbe>(
            std::vector<probe::Result>{{"B", "b1", probe::StatusHealthy}}, &runs));
        return c;
      }};
  util::Status s = opts.Run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "health check was unsuccessful, check output for more details");
  EXPECT_EQ(out.str(), "\u2714 [A] a1\n\u26A0 [A] a2\n\u2714 [B] b1\n");
  EXPECT_EQ(runs, 2);
}

// Runs one testOptions three times, swapping only the getter: a healthy finding succeeds, a
// failing getter is reported with its prefix, and an error finding gives the unsuccessful verdict.
TEST(TestOptionsTest, AllHealthySucceedsAndAGetterFailureIsWrapped) {
  NoClusterFactory f;
  std::istringstream in;
  // The error stream is a string stream and not std::cerr, so stderrIsTerminal answers false and
  // no waiting line is started.
  std::ostringstream out, err;
  int runs = 0;
  testOptions opts{
      {in, out, err}, f, [&](factory::Factory&) -> util::Result<Testers> {
        Testers t;
        t.push_back(std::make_unique<FixedProbe>(
            std::vector<probe::Result>{{"GATEKEEPER_HEALTHY", "Gatekeeper is working", probe::StatusHealthy}},
            &runs));
        return t;
      }};
  EXPECT_TRUE(opts.Run().ok());
  EXPECT_EQ(out.str(), "\u2714 [GATEKEEPER_HEALTHY] Gatekeeper is working\n");

  // Here the failure comes from the getter itself, so the message carries only the prefix that Run
  // adds.
  opts.testersGetter = [](factory::Factory&) -> util::Result<Testers> { return util::Error::New("boom"); };
  util::Status s = opts.Run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "cannot create the testers: boom");

  opts.testersGetter = [&](factory::Factory&) -> util::Result<Testers> {
    Testers t;
    t.push_back(
        std::make_unique<FixedProbe>(std::vector<probe::Result>{{"X", "x", probe::StatusError}}, &runs));
    return t;
  };
  s = opts.Run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "health test was unsuccessful, check output for more details");
}

}  // namespace
}  // namespace tarvex::cmd::health
