#include "resolver/address_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace tarvex::resolver {
namespace {

using ::testing::ElementsAreArray;

TEST(AddressOrderTest, SortsByRFC6724) {
  struct Case {
    std::string name;
    std::vector<std::string> in;
    // The source address for each destination; none: unreachable.
    std::map<std::string, std::string> sources;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"rule 1: unreachable last",
       {"2001:db8::1", "192.0.2.1"},
       {{"192.0.2.1", "192.0.2.100"}},
       {"192.0.2.1", "2001:db8::1"}},
      {"rule 2: matching scope",
       {"fe80::1", "2001:db8::1"},
       {{"fe80::1", "2001:db8::100"}, {"2001:db8::1", "2001:db8::100"}},
       {"2001:db8::1", "fe80::1"}},
      {"rule 5: matching label over precedence",
       {"2001:db8::1", "fd00::1"},
       {{"2001:db8::1", "fd00::100"}, {"fd00::1", "fd00::100"}},
       {"fd00::1", "2001:db8::1"}},
      {"rule 6: IPv6 over IPv4",
       {"192.0.2.1", "2001:db8::1"},
       {{"192.0.2.1", "192.0.2.100"}, {"2001:db8::1", "2001:db8::100"}},
       {"2001:db8::1", "192.0.2.1"}},
      {"rule 6: ::1 over 127.0.0.1",
       {"127.0.0.1", "::1"},
       {{"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}},
       {"::1", "127.0.0.1"}},
      {"rule 6: 6to4 below native",
       {"2002:c000:201::1", "2001:db8::1"},
       {{"2002:c000:201::1", "2002:c000:201::100"}, {"2001:db8::1", "2001:db8::100"}},
       {"2001:db8::1", "2002:c000:201::1"}},
      {"rule 8: smaller scope",
       {"10.0.0.1", "127.0.0.1"},
       {{"10.0.0.1", "10.0.0.100"}, {"127.0.0.1", "127.0.0.1"}},
       {"127.0.0.1", "10.0.0.1"}},
      {"rule 9: longest prefix",
       {"2001:db8:1::1", "2001:db8:2::1"},
       {{"2001:db8:1::1", "2001:db8:2::100"}, {"2001:db8:2::1", "2001:db8:2::100"}},
       {"2001:db8:2::1", "2001:db8:1::1"}},
      {"rule 9: only the first 64 bits",
       {"2001:db8::1", "2001:db8::ffff:1"},
       {{"2001:db8::1", "2001:db8::ffff:100"}, {"2001:db8::ffff:1", "2001:db8::ffff:100"}},
       {"2001:db8::1", "2001:db8::ffff:1"}},
      {"rule 9: not for IPv4",
       {"10.1.0.1", "10.0.0.1"},
       {{"10.1.0.1", "10.0.0.100"}, {"10.0.0.1", "10.0.0.100"}},
       {"10.1.0.1", "10.0.0.1"}},
      {"rule 10: stable",
       {"192.0.2.3", "192.0.2.1", "192.0.2.2"},
       {{"192.0.2.3", "192.0.2.100"}, {"192.0.2.1", "192.0.2.100"}, {"192.0.2.2", "192.0.2.100"}},
       {"192.0.2.3", "192.0.2.1", "192.0.2.2"}},
      {"all unreachable: unchanged", {"2001:db8::1", "192.0.2.1"}, {}, {"2001:db8::1", "192.0.2.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got = c.in;
    SortByRFC6724(got, [&](const IpAddress& dst) -> std::optional<IpAddress> {
      auto it = c.sources.find(FormatIp(dst));
      if (it == c.sources.end()) return std::nullopt;
      return ParseIp(it->second);
    });
    EXPECT_THAT(got, ElementsAreArray(c.want));
  }
}

TEST(AddressOrderTest, RoutedSourceOfLoopbackIsLoopback) {
  auto source = RoutedSourceAddress(*ParseIp("127.0.0.1"));
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(FormatIp(*source), "127.0.0.1");
}

}  // namespace
}  // namespace tarvex::resolver
