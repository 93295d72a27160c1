#include <ostream>

#include "cmd/health/health.h"
#include "cncf/cilium/client.h"
#include "cncf/etcd/client.h"
#include "cncf/istio/client.h"
#include "cncf/node/client.h"
#include "health/report.h"

namespace tarvex::cmd::health {

util::Result<Checkers> CheckersGetter(factory::Factory& f) {
  auto connection = f.KubeClient();
  if (!connection.ok()) return util::Wrapf(connection.error(), "failed to create kube client: {}");
  Checkers checkers;
  checkers.push_back(cncf::cilium::NewClient(*connection));
  checkers.push_back(cncf::node::NewClient(*connection));
  checkers.push_back(cncf::etcd::NewClient(*connection));
  checkers.push_back(cncf::istio::NewClient(*connection));
  return checkers;
}

util::Status checkOptions::run() {
  auto checkers = checkersGetter(factory);
  if (!checkers.ok()) return checkers.error();
  tarvex::health::Report report;
  for (auto& checker : *checkers) report.Append(checker->Check());
  report.Print(ioStreams.Out);
  if (!report.IsSuccessful())
    return util::Error::New("health check was unsuccessful, check output for more details");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewCheckCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                              factory::Factory& f, cmd::GlobalOptions&) {
  auto opts = std::make_shared<checkOptions>(checkOptions{f, {in, out, err}, CheckersGetter});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "check";
  cmd->short_desc = "Checks the health of the cluster";
  cmd->silence_usage = true;
  cmd->args = cli::NoArgs();
  cmd->run = [opts](cli::Command&, const cli::Args&) { return opts->run(); };
  return cmd;
}

}  // namespace tarvex::cmd::health
