#include "cmd/health/check.h"

#include <ostream>

#include "cmd/health/run_checkers.h"
#include "cncf/cilium/client.h"
#include "cncf/etcd/client.h"
#include "cncf/istio/client.h"
#include "cncf/node/client.h"
#include "health/report.h"
#include "kube/client.h"

namespace tarvex::cmd::health {
namespace {

constexpr char kCheckShort[] = "Checks the health of the cluster";

}  // namespace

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

util::Status checkOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto checkers, checkersGetter(factory));
  // A credential plugin runs at the first request, and only its first
  // failure carries the install hint: that request is the first probe's,
  // whose finding is printed with it, before the others go together.
  auto connection = factory.KubeClient();
  bool plugin = connection.ok() && (*connection)->RESTConfig().Exec.has_value();
  tarvex::health::Report report = RunCheckers(checkers, plugin);
  TARVEX_RETURN_IF_ERROR(printReport(report, output.String(), streams.Out));
  if (!report.IsSuccessful())
    return util::Error::New("health check was unsuccessful, check output for more details");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewCheckCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                              cmd::GlobalOptions&) {
  auto o = std::make_shared<checkOptions>(
      checkOptions{.streams = streams, .factory = f, .checkersGetter = CheckersGetter});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "check";
  cmd->short_desc = kCheckShort;
  cmd->silence_usage = true;
  cmd->args = cli::NoArgs();
  cmd->Flags().Var(&o->output, "output", "o", "output format. one of [text,json,yaml]");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::health
