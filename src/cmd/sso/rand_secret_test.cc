#include "cmd/sso/rand_secret.h"

#include <gtest/gtest.h>

#include <set>

#include "cmd/sso/test_support.h"

namespace tarvex::cmd::sso {
namespace {

using testing::CycleSource;
using testing::FailingSource;

TEST(RandSecretTest, MapsAcceptedBytesOntoTheAlphabetAndRedrawsTheRest) {
  // 248..255 would favour the first eight letters; they are drawn again.
  CycleSource source({248, 255, 0, 25, 26, 51, 52, 61, 62, 247});
  auto secret = newRandSecret(source);
  ASSERT_TRUE(secret.ok());
  EXPECT_EQ(*secret, "azAZ09a9azAZ09a9azAZ09a9");
}

TEST(RandSecretTest, SecureSourceGivesDistinctSecretsOfTheAlphabet) {
  auto source = NewOSRandomSource();
  std::set<std::string> seen;
  std::set<char> chars;
  for (int i = 0; i < 50; ++i) {
    auto secret = newRandSecret(*source);
    ASSERT_TRUE(secret.ok());
    ASSERT_EQ(secret->size(), 24u);
    for (char c : *secret) {
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << *secret;
      chars.insert(c);
    }
    seen.insert(*secret);
  }
  EXPECT_EQ(seen.size(), 50u);
  // 1,200 draws from 62 characters miss one with a chance below 1e-7.
  EXPECT_EQ(chars.size(), 62u);
}

TEST(RandSecretTest, ReportsAFailedDraw) {
  FailingSource source;
  auto secret = newRandSecret(source);
  ASSERT_FALSE(secret.ok());
  EXPECT_EQ(secret.error().Message(),
            "failed to generate a random integer: getrandom: function not implemented");
}

}  // namespace
}  // namespace tarvex::cmd::sso
