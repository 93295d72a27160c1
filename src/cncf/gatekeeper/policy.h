#pragma once

// The policy the Gatekeeper tester installs: a constraint template whose
// Rego requires labels, and a constraint that requires the label
// "gatekeeper" in the test namespace.

#include "kube/resource_client.h"

namespace tarvex::cncf::gatekeeper {

extern const char* const kConstraintTemplateYAML;
extern const char* const kConstraintYAML;

extern const kube::GroupVersionResource kConstraintTemplateResource;
extern const kube::GroupVersionResource kConstraintResource;

inline constexpr const char* kTemplateName = "gklabeltest";
inline constexpr const char* kConstraintName = "ns-must-have-gk";
inline constexpr const char* kTestNamespace = "gatekeeper-test-namespace";
inline constexpr const char* kFieldManager = "argocd-application-controller";

}  // namespace tarvex::cncf::gatekeeper
