#include "cncf/registry/token_cache.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

using namespace std::chrono_literals;

TEST(ScopeCoversTest, MoreActionsOnTheSameResourceServe) {
  struct Case {
    const char* granted;
    const char* wanted;
    bool covers;
  } cases[] = {
      {"repository:app:pull", "repository:app:pull", true},
      {"repository:app:pull,delete", "repository:app:pull", true},
      {"repository:app:pull", "repository:app:pull,delete", false},
      {"repository:app:*", "repository:app:pull,delete", true},
      {"repository:app:pull", "repository:other:pull", false},
      {"repository:app:pull", "repository:app-2:pull", false},
      {"registry:catalog:*", "registry:catalog:*", true},
      {"registry:catalog:*", "repository:app:pull", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScopeCovers(c.granted, c.wanted), c.covers) << c.granted << " / " << c.wanted;
}

TEST(TokenCacheTest, TokensServeUntilShortlyBeforeTheirEnd) {
  TokenCache cache;
  auto t0 = TokenCache::TimePoint{} + 1000s;
  cache.Put("realm service", "repository:app:pull,delete", "tok", t0, 60s);
  EXPECT_EQ(cache.Find("realm service", "repository:app:pull", t0 + 54s), "tok");
  // Five seconds of margin before the service's end of it.
  EXPECT_EQ(cache.Find("realm service", "repository:app:pull", t0 + 55s), std::nullopt);
  EXPECT_EQ(cache.Find("other service", "repository:app:pull", t0), std::nullopt);
  EXPECT_EQ(cache.Find("realm service", "repository:other:pull", t0), std::nullopt);

  // A short lifetime keeps half of itself as the margin.
  cache.Put("realm service", "registry:catalog:*", "short", t0, 4s);
  EXPECT_EQ(cache.Find("realm service", "registry:catalog:*", t0 + 1s), "short");
  EXPECT_EQ(cache.Find("realm service", "registry:catalog:*", t0 + 2s), std::nullopt);

  cache.Drop("realm service", "repository:app:pull");
  EXPECT_EQ(cache.Find("realm service", "repository:app:pull", t0), std::nullopt);
}

}  // namespace
}  // namespace tarvex::cncf::registry
