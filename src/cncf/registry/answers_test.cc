#include "cncf/registry/answers.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

TEST(TokenAnswerTest, LifetimeStaysWithinWhatTheClocksHold) {
  const util::TimePoint asked =
      util::TimePoint(std::chrono::seconds(util::ParseRFC3339("2027-01-02T10:00:00Z")->Seconds));
  struct Case {
    std::string body;
    std::chrono::seconds lifetime;
  } cases[] = {
      {R"({"token":"t"})", std::chrono::seconds(60)},
      {R"({"token":"t","expires_in":300,"issued_at":"2027-01-02T09:59:00Z"})", std::chrono::seconds(240)},
      {R"({"token":"t","expires_in":9223372036854775807})", std::chrono::hours(24)},
      {R"({"token":"t","expires_in":-5})", std::chrono::seconds(60)},
      {R"({"token":"t","expires_in":300,"issued_at":"0001-01-01T00:00:00Z"})", std::chrono::seconds(300)},
      {R"({"token":"t","expires_in":300,"issued_at":"9999-12-31T23:59:59Z"})", std::chrono::seconds(300)},
  };
  for (const Case& c : cases) {
    auto answer = ParseTokenAnswer(c.body, asked);
    ASSERT_TRUE(answer.ok()) << c.body << ": " << answer.error().Message();
    EXPECT_EQ(answer->Token, "t");
    EXPECT_EQ(answer->Lifetime, c.lifetime) << c.body;
  }
  for (const char* body : {"[]", "\"token\"", "{\"token\":7}", "{"}) {
    EXPECT_FALSE(ParseTokenAnswer(body, asked).ok()) << body;
  }
}

TEST(NameListTest, NamesOrAnErrorNamingTheURL) {
  const std::string url = "https://r:5000/v2/_catalog";
  auto names = ParseNameList(R"({"repositories":["a","b/c"]})", "repositories", url);
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(*names, (std::vector<std::string>{"a", "b/c"}));
  EXPECT_TRUE(ParseNameList(R"({"repositories":null})", "repositories", url)->empty());
  for (const char* body : {R"({"repositories":"a"})", R"({"repositories":[1]})", "[]", "{"}) {
    auto bad = ParseNameList(body, "repositories", url);
    ASSERT_FALSE(bad.ok()) << body;
    EXPECT_NE(bad.error().Message().find(url), std::string::npos) << bad.error().Message();
  }
}

}  // namespace
}  // namespace tarvex::cncf::registry
