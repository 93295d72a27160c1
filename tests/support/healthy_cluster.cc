#include "support/healthy_cluster.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <chrono>

#include "support/files.h"
#include "support/kube_cluster.h"

namespace tarvex::testing {
namespace {

using std::chrono::milliseconds;

constexpr const char* kHealthyCluster = R"([
  {"apiVersion":"v1","kind":"Node","metadata":{"name":"cp-1"},
   "status":{"conditions":[{"type":"MemoryPressure","status":"False"},{"type":"Ready","status":"True"}]}},
  {"apiVersion":"v1","kind":"Node","metadata":{"name":"worker-1"},
   "status":{"conditions":[{"type":"Ready","status":"True"}]}},
  {"apiVersion":"apps/v1","kind":"Deployment","metadata":{"name":"cilium-operator","namespace":"kube-system"},
   "spec":{"replicas":2},"status":{"replicas":2,"readyReplicas":2}},
  {"apiVersion":"v1","kind":"Pod","metadata":{"name":"etcd-cp-1","namespace":"kube-system",
   "labels":{"component":"etcd","tier":"control-plane"}},"status":{"phase":"Running"}},
  {"apiVersion":"v1","kind":"Pod","metadata":{"name":"etcd-cp-2","namespace":"kube-system",
   "labels":{"component":"etcd","tier":"control-plane"}},"status":{"phase":"Running"}},
  {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"istio-system"}},
  {"apiVersion":"apps/v1","kind":"Deployment",
   "metadata":{"name":"istiod","namespace":"istio-system","labels":{"operator.istio.io/version":"1.20.3"}},
   "spec":{"template":{"spec":{"containers":[
     {"name":"discovery","image":"registry.local:30500/rancher/mirrored-istio-pilot:1.20.3"}]}}}},
  {"apiVersion":"v1","kind":"Pod","metadata":{"name":"istiod-6cf8d4f9cb-wm7x6","namespace":"istio-system",
   "labels":{"app":"istiod"}},"status":{"phase":"Running","conditions":[{"type":"Ready","status":"True"}]}}
])";

kubeserver::ResourceType GatekeeperKind(std::string group, std::string kind, std::string plural) {
  return CustomResource(std::move(group), "v1beta1", std::move(kind), std::move(plural), false);
}

}  // namespace

const char* const kHealthyClusterCheckOutput =
    "\u2714 [CILIUM_OPERATOR_EXISTS] The Cilium Operator is present\n"
    "\u2714 [CILIUM_OPERATOR_READY] The Cilium Operator is ready\n"
    "\u2714 [NODE_EXISTS] The nodes are present\n"
    "\u2714 [NODE_READY] All the nodes are ready\n"
    "\u2714 [ETCD_EXISTS] The etcd pods are present\n"
    "\u2714 [ETCD_HEALTHY] The etcd endpoints are healthy\n"
    "\u2714 [ETCD_HEALTHY] The etcd endpoints are healthy\n"
    "\u2714 [ISTIOD_EXISTS] The istio pods are present and running version - 1.20.3\n"
    "\u2714 [ISTIOD_READY] All the istio pods are ready\n";

void SeedHealthyCluster(kubeserver::KubeServer& server, const HealthyClusterOptions& options) {
  ASSERT_TRUE(server.Seed(boost::json::parse(kHealthyCluster)).ok());
  ASSERT_TRUE(server.Seed(boost::json::parse(options.more)).ok());
  // etcdctl runs on a terminal, as the etcd probe asks for one.
  std::string etcd = ReadSourceFile("src/cncf/etcd/testdata/etcd_healthy.txt");
  server.AddExecHandler({"kube-system", "", {"sh", "-c"}}, [etcd](const kubeserver::ExecRequest& r) {
    EXPECT_TRUE(r.tty);
    return kubeserver::ExecResult{etcd, "", 0, milliseconds(0)};
  });
  auto answer = [&server](const char* ns, std::vector<std::string> command, const std::string& file) {
    std::string text = ReadSourceFile("src/cncf/" + file);
    server.AddExecHandler({ns, "", std::move(command)}, [text](const kubeserver::ExecRequest&) {
      return kubeserver::ExecResult{text, "", 0, milliseconds(0)};
    });
  };
  answer("istio-system", {"sh", "-c", "istioctl ps"}, "istio/testdata/ps_synced.txt");
  answer("istio-system", {"sh", "-c", "istioctl analyze -A"}, "istio/testdata/analyze_clean.txt");
  server.AddController(kubeserver::DeploymentsCreatePods(milliseconds(0)));
  if (options.podsRun) server.AddController(kubeserver::PodsBecomeRunning(milliseconds(0)));
  server.AddController(PodsGoWithTheirDeployment());
  server.RegisterResource(
      GatekeeperKind("templates.gatekeeper.sh", "ConstraintTemplate", "constrainttemplates"));
  server.RegisterResource(GatekeeperKind("constraints.gatekeeper.sh", "gklabeltest", "gklabeltest"));
  server.SetAdmission(
      [&server](const kubeserver::AdmissionRequest& r) -> std::optional<kubeserver::ApiStatus> {
        if (r.operation != "CREATE" || r.type.plural != "pods" || r.ns != "gatekeeper-test-namespace")
          return std::nullopt;
        if (!server.GetObject("constraints.gatekeeper.sh/v1beta1", "gklabeltest", "", "ns-must-have-gk").ok())
          return std::nullopt;
        const auto& md = r.object.at("metadata").as_object();
        if (md.contains("labels") && md.at("labels").as_object().contains("gatekeeper")) return std::nullopt;
        return Forbidden(
            "admission webhook \"validation.gatekeeper.sh\" denied the request: "
            "[ns-must-have-gk] you must provide labels: {\"gatekeeper\"}");
      });
}

}  // namespace tarvex::testing
