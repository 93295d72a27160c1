#pragma once

// Gatekeeper inside the test API server, for trying `health test` by hand:
// ConstraintTemplates (templates.gatekeeper.sh) are served, and the
// constraint kind a template names (constraints.gatekeeper.sh/v1beta1) is
// served as soon as the template is written. Constraints are enforced when
// objects are created, as required-labels policies: an object created in a
// namespace a constraint matches (spec.match.namespaces; a Namespace by its
// own name; no list matches every namespace) must carry every label named
// in spec.parameters.labels, or it is denied as Gatekeeper's webhook denies
// it. A template's Rego is not run. Installs the server's admission hook.

namespace tarvex::kubeserver {

class KubeServer;

void PlayGatekeeper(KubeServer& server);

}  // namespace tarvex::kubeserver
