#pragma once

// The test API server's Velero (kubeserver/velero.h) as the suites start
// it: FakeVelero is that Velero, whose Start fails the running test when
// its log server cannot start.

#include "kubeserver/kube_server.h"
#include "kubeserver/velero.h"

namespace tarvex::testing {

using kubeserver::RegisterVeleroKinds;
using kubeserver::VeleroObject;

// The signature in the query of every download address handed out.
inline constexpr const char* kDownloadSignature = kubeserver::kVeleroDownloadSignature;

class FakeVelero : public kubeserver::Velero {
 public:
  using kubeserver::Velero::Velero;
  // Registers the kinds and controllers and starts the log server.
  void Start();
};

}  // namespace tarvex::testing
