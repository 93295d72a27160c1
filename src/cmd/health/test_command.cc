/*
 * Builds and runs a "health test" command that prints its findings as text only. The getter makes
 * the Gatekeeper and Istio testers from one connection, run executes them in that order and
 * gathers a single report, and the command's closure calls run.
 */
#include <ostream>

#include "cmd/health/health.h"
#include "cncf/gatekeeper/client.h"
#include "cncf/istio/client.h"
#include "health/report.h"

namespace tarvex::cmd::health {

util::Result<Testers> testersGetter(factory::Factory& f) {
  auto connection = f.KubeClient();
  if (!connection.ok()) return util::Wrapf(connection.error(), "failed to create kube client: {}");
  Testers testers;
  testers.push_back(cncf::gatekeeper::NewClient(*connection));
  testers.push_back(cncf::istio::NewClient(*connection));
  return testers;
}

util::Status testOptions::run() {
  // Calls the getter stored in the options, which hides the free function of the same name here.
  auto testers = testersGetter(factory);
  if (!testers.ok()) return util::Wrapf(testers.error(), "cannot create the testers: {}");
  tarvex::health::Report report;
  for (auto& tester : *testers) report.Append(tester->Test());
  // Printed before the verdict is checked, so the findings are seen on failure too, and the error
  // can point the user to them.
  report.Print(ioStreams.Out);
  if (!report.IsSuccessful())
    return util::Error::New("health test was unsuccessful, check output for more details");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewTestCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                             factory::Factory& f, cmd::GlobalOptions&) {
  // The closure below holds a share of the options, so they outlive this function. The streams and
  // factory come from the caller and must outlive the command.
  auto opts = std::make_shared<testOptions>(testOptions{f, {in, out, err}, testersGetter});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "test";
  cmd->short_desc = "Test the health of the cluster";
  cmd->long_desc =
      "\n        Execute health tests on the cluster using the Kubernetes API. This command will\n"
      "        perform tests which may temporarily mutate the cluster state.\n";
  cmd->example =
      "\n        # Run health tests on the cluster\n"
      "        tarvexctl health test\n";
  cmd->silence_usage = true;
  cmd->args = cli::NoArgs();
  cmd->run = [opts](cli::Command&, const cli::Args&) { return opts->run(); };
  return cmd;
}

}  // namespace tarvex::cmd::health
