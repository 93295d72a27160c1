/*
 * Checks parsing, loading and name building separately. The parser and the candidate names each
 * run through a table of cases, and the loader gets a path with no file behind it. Servers are
 * compared as text, so a failure prints an address and its port together.
 */
#include "resolver/resolv_conf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/files.h"

namespace tarvex::resolver {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The '#' keeps the port apart from the colons of an IPv6 address, as in "fd00::53#53".
std::vector<std::string> Addresses(const Config& c) {
  std::vector<std::string> out;
  for (const auto& s : c.servers) out.push_back(s.address + "#" + std::to_string(s.port));
  return out;
}

TEST(ResolvConfTest, ReadsAsGoDoes) {
  // The cases are filled by position, so a new field must go in the same place in every row.
  struct Case {
    std::string name, text;
    std::vector<std::string> servers, search;
    int ndots;
    int timeout_s;
    int attempts;
    bool rotate, tcp, single;
  };
  const std::vector<std::string> kDefaultServers = {"127.0.0.1#53", "::1#53"};
  const Case cases[] = {
      {"empty: defaults", "", kDefaultServers, {}, 1, 5, 2, false, false, false},
      {"servers, at most three, literals only",
       "nameserver 10.0.0.1\nnameserver fd00::53\nnameserver dns.example\nnameserver 010.0.0.9\n"
       "nameserver fe80::1%eth0\nnameserver 10.0.0.4\n",
       {"10.0.0.1#53", "fd00::53#53", "fe80::1%eth0#53"},
       {},
       1,
       5,
       2,
       false,
       false,
       false},
      {"comments and blanks",
       "# nameserver 10.9.9.9\n; nameserver 10.9.9.8\n\n\tnameserver\t10.0.0.2 \r\n",
       {"10.0.0.2#53"},
       {},
       1,
       5,
       2,
       false,
       false,
       false},
      {"search then domain: the last wins",
       "search a.example b.example.\ndomain corp.example\n",
       kDefaultServers,
       {"corp.example."},
       1,
       5,
       2,
       false,
       false,
       false},
      {"domain then search, the root left out",
       "domain corp.example\nsearch a.example . b.example\n",
       kDefaultServers,
       {"a.example.", "b.example."},
       1,
       5,
       2,
       false,
       false,
       false},
      {"options",
       "options ndots:3 timeout:1 attempts:4 rotate use-vc single-request edns0 trust-ad\n",
       kDefaultServers,
       {},
       3,
       1,
       4,
       true,
       true,
       true},
      {"option limits and odd values",
       "options ndots:99 timeout:0 attempts:x\n",
       kDefaultServers,
       {},
       15,
       1,
       1,
       false,
       false,
       false},
      {"trailing garbage after a number, other spellings",
       "options ndots:2x timeout:3s usevc single-request-reopen\n",
       kDefaultServers,
       {},
       2,
       3,
       2,
       false,
       true,
       true},
      {"tcp, later options lines add",
       "options tcp\noptions ndots:0\n",
       kDefaultServers,
       {},
       0,
       5,
       2,
       false,
       true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config got = ParseResolvConf(c.text);
    EXPECT_THAT(Addresses(got), ElementsAreArray(c.servers));
    EXPECT_THAT(got.search, ElementsAreArray(c.search));
    EXPECT_EQ(got.ndots, c.ndots);
    // chrono converts both sides to a common unit, so 5 seconds equal the 5000 milliseconds the
    // Config holds.
    EXPECT_EQ(got.timeout, std::chrono::seconds(c.timeout_s));
    EXPECT_EQ(got.attempts, c.attempts);
    EXPECT_EQ(got.rotate, c.rotate);
    EXPECT_EQ(got.use_tcp, c.tcp);
    EXPECT_EQ(got.single_request, c.single);
  }
}

TEST(ResolvConfTest, MissingFileGivesTheDefaults) {
  tarvex::testing::TempDir dir;
  Config got = LoadResolvConf(dir.path() + "/resolv.conf");
  // The search list is left unchecked because the loader fills it from the host name of the
  // machine the test runs on.
  EXPECT_THAT(Addresses(got), ElementsAre("127.0.0.1#53", "::1#53"));
  EXPECT_EQ(got.ndots, 1);
  EXPECT_EQ(got.attempts, 2);
}

TEST(ResolvConfTest, CandidateNamesFollowTheSearchList) {
  struct Case {
    std::string host;
    int ndots;
    std::vector<std::string> want;
  };
  // "db" has no dots, so ndots 0 puts it as is first and ndots 1 puts it last. The host of 254
  // letters gives nothing, because its final dot would make 255 bytes.
  const Case cases[] = {
      {"db", 1, {"db.corp.example.", "db.example.", "db."}},
      {"db.svc", 1, {"db.svc.", "db.svc.corp.example.", "db.svc.example."}},
      {"db.svc", 2, {"db.svc.corp.example.", "db.svc.example.", "db.svc."}},
      {"db.svc.", 5, {"db.svc."}},
      {"db", 0, {"db.", "db.corp.example.", "db.example."}},
      {"hidden.onion", 1, {"hidden.onion.corp.example.", "hidden.onion.example."}},
      {"hidden.onion.", 1, {}},
      {std::string(254, 'a'), 1, {}},
  };
  Config config;
  config.search = {"corp.example.", "example."};
  for (const auto& c : cases) {
    // Only the start of the host goes into the trace, since one case is 254 bytes long.
    SCOPED_TRACE(c.host.substr(0, 20) + " ndots " + std::to_string(c.ndots));
    config.ndots = c.ndots;
    EXPECT_THAT(CandidateNames(c.host, config), ElementsAreArray(c.want));
  }
}

}  // namespace
}  // namespace tarvex::resolver
