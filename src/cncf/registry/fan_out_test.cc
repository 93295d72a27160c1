#include "cncf/registry/fan_out.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tarvex::cncf::registry {
namespace {

TEST(FanOutTest, DoesEveryIndexOnceAndStopsStartingAfterAFailure) {
  struct Case {
    size_t n;
    size_t bound;
    size_t failAt;  // n: none fails
  } cases[] = {{0, 8, 0}, {1, 8, 1}, {5, 1, 5}, {100, 8, 100}, {100, 8, 37}, {3, 8, 0}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> done(c.n);
    std::atomic<int> inFlight{0}, most{0};
    FanOut(c.n, c.bound, [&](size_t i) {
      int now = ++inFlight;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      ++done[i];
      --inFlight;
      return i != c.failAt;
    });
    EXPECT_LE(most.load(), static_cast<int>(c.bound)) << c.n;
    for (size_t i = 0; i < c.n; ++i) {
      EXPECT_LE(done[i].load(), 1) << c.n << " " << i;
      // Everything up to the failure was done, whatever ran beside it.
      if (i <= c.failAt) {
        EXPECT_EQ(done[i].load(), 1) << c.n << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tarvex::cncf::registry
