#include "cncf/registry/loopback.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

TEST(IsLoopbackHostTest, DecidesByTheHostAsWritten) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"127.0.0.1", true},
      {"127.255.3.4", true},
      {"::1", true},
      {"[::1]", true},
      {"0:0:0:0:0:0:0:1", true},
      {"::ffff:127.0.0.1", false},
      // Names are never resolved for this: one that /etc/hosts maps to
      // 127.0.0.1 is still a remote name.
      {"vm", false},
      {"localhost.example.com", false},
      {"127.0.0.1.nip.io", false},
      {"127.1", false},
      {"128.0.0.1", false},
      {"10.0.0.1", false},
      {"::2", false},
      {"::ffff:10.0.0.1", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

}  // namespace
}  // namespace tarvex::cncf::registry
