#include "cncf/registry/paging.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

TEST(NextPageTest, FollowsOnlyNextLinksOnTheSameRegistry) {
  const std::string base = "https://127.0.0.1:5000";
  struct Case {
    std::string header;
    std::optional<std::string> next;
  } cases[] = {
      {"", std::nullopt},
      {R"(</v2/_catalog?last=b&n=2>; rel="next")", "/v2/_catalog?last=b&n=2"},
      {R"(<https://127.0.0.1:5000/v2/app/tags/list?last=9>; rel="next")", "/v2/app/tags/list?last=9"},
      {R"(</v2/first>; rel="prev", </v2/second>; rel="next")", "/v2/second"},
      {R"(</v2/only-prev>; rel="prev")", std::nullopt},
  };
  for (const Case& c : cases) {
    auto next = NextPage(c.header, base);
    ASSERT_TRUE(next.ok()) << c.header << ": " << next.error().Message();
    EXPECT_EQ(*next, c.next) << c.header;
  }
  // The next request carries the credentials: another host does not get it.
  for (const char* header : {R"(<https://elsewhere.example/v2/_catalog?last=b>; rel="next")",
                             R"(<http://127.0.0.1:5000/v2/_catalog?last=b>; rel="next")",
                             R"(<https://127.0.0.1:50001/v2/_catalog>; rel="next")"}) {
    auto next = NextPage(header, base);
    ASSERT_FALSE(next.ok()) << header;
    EXPECT_NE(next.error().Message().find("is not on https://127.0.0.1:5000"), std::string::npos);
  }
}

}  // namespace
}  // namespace tarvex::cncf::registry
