/*
 * Implements "health test": a getter builds the testers from one Kubernetes connection, Run
 * executes them in turn and joins their reports, and NewTestCommand ties this to the command line.
 * On a terminal, a waiting line shows what the current tester waits for. The report is printed
 * before the verdict, so a failed run still shows its findings.
 */
#include "cmd/health/test.h"

#include <ostream>

#include "cncf/gatekeeper/client.h"
#include "cncf/istio/client.h"
#include "health/report.h"
#include "log/logger.h"

namespace tarvex::cmd::health {
namespace {

constexpr char kTestShort[] = "Test the health of the cluster";
constexpr char kTestLong[] =
    "\n        Execute health tests on the cluster using the Kubernetes API. This command will\n"
    "        perform tests which may temporarily mutate the cluster state.\n";
constexpr char kTestExample[] =
    "\n        # Run health tests on the cluster\n"
    "        tarvexctl health test\n";

}  // namespace

// Without a connection no client is built, and the caller gets the wrapped error.
util::Result<Testers> testersGetter(factory::Factory& f) {
  auto connection = f.KubeClient();
  if (!connection.ok()) return util::Wrapf(connection.error(), "failed to create kube client: {}");
  Testers testers;
  testers.push_back(cncf::gatekeeper::NewClient(*connection));
  testers.push_back(cncf::istio::NewClient(*connection));
  return testers;
}

util::Status testOptions::Run() {
  // Inside the struct this name means the member, not the free function above, so tests can put in
  // their own getter.
  auto testers = testersGetter(factory);
  if (!testers.ok()) return util::Wrapf(testers.error(), "cannot create the testers: {}");
  tarvex::health::Report report;
  // Not at debug level, whose entries share the stream and tell the same.
  bool show = errIsTerminal(streams.Err) && !log::Enabled(log::Level::Debug);
  // Draws nothing until Start is called, so it can be built even when show is false.
  waitingLine line(streams.Err, factory.Clock());
  for (auto& tester : *testers) {
    // Start also ends the line of the previous tester.
    if (show) line.Start(tester->WaitingFor());
    report.Append(tester->Test());
  }
  // Erases the line before the report is printed, so the two don't mix on a terminal.
  line.Stop();
  TARVEX_RETURN_IF_ERROR(printReport(report, output.String(), streams.Out));
  if (!report.IsSuccessful())
    return util::Error::New("health test was unsuccessful, check output for more details");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewTestCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                             cmd::GlobalOptions&) {
  // Shared because the run closure keeps the options alive after this function returns; the output
  // flag writes into the same object.
  auto o = std::make_shared<testOptions>(
      testOptions{.streams = streams, .factory = f, .testersGetter = testersGetter});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "test";
  cmd->short_desc = kTestShort;
  cmd->long_desc = kTestLong;
  cmd->example = kTestExample;
  cmd->silence_usage = true;
  cmd->args = cli::NoArgs();
  cmd->Flags().Var(&o->output, "output", "o", "output format. one of [text,json,yaml]");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::health
