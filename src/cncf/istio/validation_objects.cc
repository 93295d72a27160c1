#include "cncf/istio/validation_objects.h"

#include <boost/json/array.hpp>

namespace tarvex::cncf::istio {

namespace json = boost::json;

json::object ServiceAccountObject(const ValidationDeploymentOptions& opts) {
  return {{"apiVersion", "v1"},
          {"kind", "ServiceAccount"},
          {"metadata", {{"name", kServiceAccountName}, {"namespace", opts.namespace_}}}};
}

json::object ClusterRoleObject() {
  json::array read_rule_groups = {"",
                                  "apps",
                                  "apiextensions.k8s.io",
                                  "security.istio.io",
                                  "networking.istio.io",
                                  "admissionregistration.k8s.io",
                                  "telemetry.istio.io",
                                  "extensions.istio.io"};
  json::array read_rule_resources = {"customresourcedefinitions",
                                     "virtualservices",
                                     "destinationrules",
                                     "requestauthentications",
                                     "authorizationpolicies",
                                     "workloadentries",
                                     "workloadgroups",
                                     "peerauthentications",
                                     "mutatingwebhookconfigurations",
                                     "gateways",
                                     "configmaps",
                                     "namespaces",
                                     "secrets",
                                     "pods",
                                     "services",
                                     "telemetries",
                                     "serviceentries",
                                     "deployments",
                                     "envoyfilters",
                                     "sidecars",
                                     "proxyconfigs",
                                     "wasmplugins"};
  json::object read_rule{{"verbs", json::array{"get", "list", "watch"}},
                         {"apiGroups", std::move(read_rule_groups)},
                         {"resources", std::move(read_rule_resources)}};
  json::object forward_rule{{"verbs", json::array{"get", "create"}},
                            {"apiGroups", json::array{""}},
                            {"resources", json::array{"pods/portforward"}}};
  return {{"apiVersion", "rbac.authorization.k8s.io/v1"},
          {"kind", "ClusterRole"},
          {"metadata", {{"name", kClusterRoleName}}},
          {"rules", json::array{std::move(read_rule), std::move(forward_rule)}}};
}

json::object ClusterRoleBindingObject(const ValidationDeploymentOptions& opts) {
  json::object subject{
      {"kind", "ServiceAccount"}, {"name", kServiceAccountName}, {"namespace", opts.namespace_}};
  return {{"apiVersion", "rbac.authorization.k8s.io/v1"},
          {"kind", "ClusterRoleBinding"},
          {"metadata", {{"name", kClusterRoleBindingName}}},
          {"subjects", json::array{std::move(subject)}},
          {"roleRef",
           {{"apiGroup", "rbac.authorization.k8s.io"}, {"kind", "ClusterRole"}, {"name", kClusterRoleName}}}};
}

json::object ValidationDeploymentObject(const ValidationDeploymentOptions& opts,
                                        const std::string& registryURL) {
  auto labels = [&] {
    return json::object{{"app", kValidationPodLabel},
                        {"app.kubernetes.io/instance", opts.deploymentName},
                        {"app.kubernetes.io/name", opts.deploymentName}};
  };
  json::object container{
      {"name", "busybox-istio-validation"},
      {"image", registryURL + "/" + kValidationImage},
      {"args", json::array{"sh", "-c", "tail -f /dev/null"}},
      {"ports", json::array{json::object{
                    {"name", "http-port"}, {"containerPort", opts.containerPort}, {"protocol", "TCP"}}}},
      {"securityContext",
       {{"allowPrivilegeEscalation", false}, {"capabilities", {{"drop", json::array{"NET_RAW"}}}}}}};
  json::object pod_spec{{"imagePullSecrets", json::array{json::object{{"name", "tarvexpullsecret"}}}},
                        {"serviceAccountName", kServiceAccountName},
                        {"containers", json::array{std::move(container)}}};
  return {{"apiVersion", "apps/v1"},
          {"kind", "Deployment"},
          {"metadata", {{"name", opts.deploymentName}, {"namespace", opts.namespace_}}},
          {"spec",
           {{"replicas", 1},
            {"selector", {{"matchLabels", labels()}}},
            {"template", {{"metadata", {{"labels", labels()}}}, {"spec", std::move(pod_spec)}}}}}};
}

}  // namespace tarvex::cncf::istio
