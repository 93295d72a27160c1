/*
 * Compares the JSON built for the validation deployment, service account, role binding and cluster
 * role with literal expected documents. The first test covers the deployment and how its image
 * reference follows from the registry. The second covers the access objects, whose names must
 * agree with one another because Kubernetes links them by name.
 */
#include "cncf/istio/validation_objects.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace tarvex::cncf::istio {
namespace {

TEST(ValidationObjectsTest, DeploymentRunsTheUtilsImageFromTheClusterRegistry) {
  auto want = boost::json::parse(R"({
    "apiVersion": "apps/v1", "kind": "Deployment",
    "metadata": {"name": "istio-validation-deployment", "namespace": "istio-system"},
    "spec": {
      "replicas": 1,
      "selector": {"matchLabels": {"app": "istioValidation",
                                   "app.kubernetes.io/instance": "istio-validation-deployment",
                                   "app.kubernetes.io/name": "istio-validation-deployment"}},
      "template": {
        "metadata": {"labels": {"app": "istioValidation",
                                "app.kubernetes.io/instance": "istio-validation-deployment",
                                "app.kubernetes.io/name": "istio-validation-deployment"}},
        "spec": {
          "imagePullSecrets": [{"name": "tarvexpullsecret"}],
          "serviceAccountName": "istio-system-validation-sa",
          "containers": [{
            "name": "busybox-istio-validation",
            "image": "registry.local:30500/pl-k8-utils-rhel:0.8-dev1",
            "args": ["sh", "-c", "tail -f /dev/null"],
            "ports": [{"name": "http-port", "containerPort": 8224, "protocol": "TCP"}],
            "securityContext": {"allowPrivilegeEscalation": false, "capabilities": {"drop": ["NET_RAW"]}}
          }]
        }
      }
    }
  })");
  // Default options supply the name, namespace and port, so the registry is the one varying input.
  // Equality of Boost.JSON objects ignores key order but not array order, so the builder may
  // insert fields in any sequence.
  auto got = ValidationDeploymentObject(ValidationDeploymentOptions{}, "registry.local:30500");
  EXPECT_EQ(boost::json::value(got), want) << boost::json::serialize(got);

  // The slash is kept even without a registry, so the image reference then begins with "/".
  auto no_registry = ValidationDeploymentObject(ValidationDeploymentOptions{}, "");
  EXPECT_EQ(no_registry.at("spec").at("template").at("spec").at("containers").at(0).at("image"),
            "/pl-k8-utils-rhel:0.8-dev1");
}

TEST(ValidationObjectsTest, AccessObjectsBindTheServiceAccountToTheReadOnlyRole) {
  ValidationDeploymentOptions o;
  EXPECT_EQ(boost::json::value(ServiceAccountObject(o)), boost::json::parse(R"({"apiVersion":"v1",
    "kind":"ServiceAccount","metadata":{"name":"istio-system-validation-sa","namespace":"istio-system"}})"));
  // A ClusterRoleBinding is cluster-scoped, so its metadata carries no namespace, while its
  // ServiceAccount subject needs one to be found.
  EXPECT_EQ(boost::json::value(ClusterRoleBindingObject(o)), boost::json::parse(R"({
    "apiVersion":"rbac.authorization.k8s.io/v1","kind":"ClusterRoleBinding",
    "metadata":{"name":"istio-system-validation-clusterrolebinding"},
    "subjects":[{"kind":"ServiceAccount","name":"istio-system-validation-sa","namespace":"istio-system"}],
    "roleRef":{"apiGroup":"rbac.authorization.k8s.io","kind":"ClusterRole",
               "name":"istio-system-validation-clusterrole"}})"));
  auto role = ClusterRoleObject();
  EXPECT_EQ(role.at("metadata"), boost::json::parse(R"({"name":"istio-system-validation-clusterrole"})"));
  // The key itself must be absent: with an aggregationRule, the Kubernetes control plane would
  // overwrite the rules listed here.
  EXPECT_EQ(role.find("aggregationRule"), role.end());
  const auto& rules = role.at("rules").as_array();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].at("verbs"), boost::json::parse(R"(["get","list","watch"])"));
  EXPECT_EQ(rules[0].at("apiGroups"),
            boost::json::parse(R"(["","apps","apiextensions.k8s.io","security.istio.io",
    "networking.istio.io","admissionregistration.k8s.io","telemetry.istio.io","extensions.istio.io"])"));
  // 22 entries put the last at index 21; the size and both ends are checked, the names between
  // them are not.
  EXPECT_EQ(rules[0].at("resources").as_array().size(), 22u);
  EXPECT_EQ(rules[0].at("resources").at(0), "customresourcedefinitions");
  EXPECT_EQ(rules[0].at("resources").at(21), "wasmplugins");
  // Starting a port-forward is authorized as get or create on this subresource, depending on the
  // HTTP method, so this rule needs more than the reading verbs.
  EXPECT_EQ(rules[1], boost::json::parse(R"({"verbs":["get","create"],"apiGroups":[""],
    "resources":["pods/portforward"]})"));
}

}  // namespace
}  // namespace tarvex::cncf::istio
