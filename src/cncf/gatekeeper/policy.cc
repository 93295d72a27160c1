#include "cncf/gatekeeper/policy.h"

namespace tarvex::cncf::gatekeeper {

const char* const kConstraintTemplateYAML = R"(apiVersion: templates.gatekeeper.sh/v1beta1
kind: ConstraintTemplate
metadata:
  name: gklabeltest
spec:
  crd:
    spec:
      names:
        kind: gklabeltest
  targets:
    - target: admission.k8s.gatekeeper.sh
      rego: |
        package gklabeltest

        violation[{"msg": msg, "details": {"missing_labels": missing}}] {
          provided := {label | input.review.object.metadata.labels[label]}
          required := {label | label := input.parameters.labels[_]}
          missing := required - provided
          count(missing) > 0
          msg := sprintf("you must provide labels: %v", [missing])
        }
)";

const char* const kConstraintYAML = R"(apiVersion: constraints.gatekeeper.sh/v1beta1
kind: gklabeltest
metadata:
  name: ns-must-have-gk
spec:
  match:
    namespaces:
      - gatekeeper-test-namespace
  parameters:
    labels:
      - gatekeeper
)";

const kube::GroupVersionResource kConstraintTemplateResource{"templates.gatekeeper.sh", "v1beta1",
                                                             "constrainttemplates"};
const kube::GroupVersionResource kConstraintResource{"constraints.gatekeeper.sh", "v1beta1", "gklabeltest"};

}  // namespace tarvex::cncf::gatekeeper
