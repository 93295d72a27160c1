#include "support/velero.h"

#include <gtest/gtest.h>

namespace tarvex::testing {

void FakeVelero::Start() {
  auto st = kubeserver::Velero::Start();
  if (!st.ok()) ADD_FAILURE() << "cannot start the stand-in Velero: " << st.error().Message();
}

}  // namespace tarvex::testing
