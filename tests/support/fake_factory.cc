#include "support/fake_factory.h"

#include <gtest/gtest.h>

namespace tarvex::testing {

void FakeFactory::Unset(const char* name) const {
  ADD_FAILURE() << who_ << " asked for the " << name << " client, which this test did not set";
}

}  // namespace tarvex::testing
