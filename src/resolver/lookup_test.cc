/*
 * Runs host lookups against scripted DNS servers and checks both what comes back and which
 * questions reached each server. A test gives a server a script that maps a query to zero or more
 * replies, points a Config at it, calls the lookup and then reads the server's record of
 * questions. That record is what shows a query was skipped, repeated, or moved to TCP or to
 * another server. Servers are created afresh for each test or table row, so question counts start
 * from zero.
 */
#include "resolver/lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "resolver/test_dns_server.h"
#include "support/files.h"

namespace tarvex::resolver {
namespace {

using dnstest::BuildReply;
using dnstest::FakeDnsServer;
using dnstest::ReplyOptions;
using dnstest::Serve;
using dnstest::Zone;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const std::vector<Source> kFilesDns = {Source::kFiles, Source::kDns};

// One attempt means a server sees each question of a name at most once per transport, so the tests
// can compare exact question lists. The short timeout bounds how long a silent server holds up a
// test.
Config ConfigFor(std::vector<Server> servers) {
  Config config;
  config.servers = std::move(servers);
  config.timeout = std::chrono::milliseconds(150);
  config.attempts = 1;
  return config;
}

// With the defaults the hosts table is empty, so the files source finds nothing and the lookup
// goes on to DNS, unless the host is an IP literal or a localhost name.
util::Result<std::vector<std::string>> Lookup(const std::string& host, const Config& config,
                                              const HostsTable& hosts = {},
                                              const std::vector<Source>& order = kFilesDns) {
  return LookupHost(host, config, hosts, order);
}

// The names asked, with "/AAAA" for AAAA questions and "+tcp" over TCP.
std::vector<std::string> Asked(const FakeDnsServer& server) {
  std::vector<std::string> out;
  for (const auto& a : server.asked()) {
    out.push_back(a.name + (a.type == kTypeAAAA ? "/AAAA" : "") + (a.tcp ? "+tcp" : ""));
  }
  return out;
}

// Maps a question's name to the records of its answer. In the loop entry the CNAMEs lead from loop
// to loop2 and back to LOOP, which differs only in case, so loop detection has to compare names
// without regard to case. The A record sits on loop2 and is reachable only if the chain built
// before the loop is kept.
const Zone kZone = {
    {"api.example.", {{"api.example.", kTypeA, "192.0.2.1"}, {"api.example.", kTypeAAAA, "2001:db8::1"}}},
    {"www.example.",
     {{"www.example.", kTypeCNAME, "edge.example."},
      {"edge.example.", kTypeCNAME, "host.cdn.example."},
      {"host.cdn.example.", kTypeA, "192.0.2.7"},
      // Records of names outside the chain are not the host's.
      {"other.example.", kTypeA, "203.0.113.66"}}},
    {"db.corp.example.", {{"db.corp.example.", kTypeA, "10.1.0.5"}}},
    {"loop.example.",
     {{"loop.example.", kTypeCNAME, "loop2.example."},
      {"loop2.example.", kTypeCNAME, "LOOP.example."},
      {"loop2.example.", kTypeA, "192.0.2.8"}}},
};

// The addresses are compared in any order because the RFC 6724 sort places them, not the order of
// the questions. The questions themselves are compared in order, A before AAAA.
TEST(LookupTest, AsksAAndAAAATogetherOverUdp) {
  FakeDnsServer dns(Serve(kZone));
  auto got = Lookup("api.example", ConfigFor({dns.server()}));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(*got, UnorderedElementsAre("192.0.2.1", "2001:db8::1"));
  EXPECT_THAT(Asked(dns), ElementsAre("api.example.", "api.example./AAAA"));
}

// The host is given in upper case with a final dot, while the zone is in lower case, so the chain
// must match names regardless of case. The zone has no AAAA record for this chain: one empty
// family does not fail a lookup when the other has addresses.
TEST(LookupTest, FollowsTheCnameChainOnly) {
  FakeDnsServer dns(Serve(kZone));
  auto got = Lookup("WWW.example.", ConfigFor({dns.server()}));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(*got, ElementsAre("192.0.2.7"));
  // A chain that loops ends.
  got = Lookup("loop.example.", ConfigFor({dns.server()}));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(*got, ElementsAre("192.0.2.8"));
}

// Candidate names are tried until one yields an address, so the asked list ends at the first hit.
// "db.corp" has one dot: with ndots 1 it is asked as given before the search list, with ndots 2
// the search list comes first and "db.corp." is never reached. A final dot, as in "nope.", turns
// the search list off.
TEST(LookupTest, SearchListOrderAndNxdomainThenTheNextName) {
  struct Case {
    std::string host;
    int ndots;
    std::vector<std::string> asked;
    std::vector<std::string> want;  // empty: no such host
  };
  const Case cases[] = {
      {"db", 1, {"db.corp.example."}, {"10.1.0.5"}},
      {"api", 1, {"api.corp.example.", "api.example."}, {"192.0.2.1", "2001:db8::1"}},
      {"api.example", 1, {"api.example."}, {"192.0.2.1", "2001:db8::1"}},
      {"db.corp", 1, {"db.corp.", "db.corp.corp.example.", "db.corp.example."}, {"10.1.0.5"}},
      {"db.corp", 2, {"db.corp.corp.example.", "db.corp.example."}, {"10.1.0.5"}},
      {"nope", 1, {"nope.corp.example.", "nope.example.", "nope."}, {}},
      {"nope.", 1, {"nope."}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " ndots " + std::to_string(c.ndots));
    FakeDnsServer dns(Serve(kZone));
    Config config = ConfigFor({dns.server()});
    config.search = {"corp.example.", "example."};
    config.ndots = c.ndots;
    auto got = Lookup(c.host, config);
    // Each name is asked for both A and AAAA; keeping the A questions alone leaves one entry per
    // name tried.
    std::vector<std::string> a_questions;
    for (const auto& q : dns.asked()) {
      if (q.type == kTypeA) a_questions.push_back(q.name);
    }
    EXPECT_THAT(a_questions, ElementsAreArray(c.asked));
    if (c.want.empty()) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().Message(), "lookup " + c.host + ": no such host");
    } else {
      ASSERT_TRUE(got.ok()) << got.error().Message();
      EXPECT_THAT(*got, ::testing::UnorderedElementsAreArray(c.want));
    }
  }
}

// A server that fails, sends unreadable records or stays silent leaves both questions open, so the
// second server must receive both. With a single attempt the first server is not asked again, and
// its failure must not show in the result.
TEST(LookupTest, ServerTroubleMovesToTheNextServer) {
  auto rcode = [](uint16_t code) {
    return [code](const Message& q, bool) -> std::vector<std::string> {
      ReplyOptions o;
      o.rcode = code;
      return {BuildReply(q, o)};
    };
  };
  auto garbled = [](const Message& q, bool) -> std::vector<std::string> {
    // Its header and question are the query's, an A record of 3 bytes follows.
    ReplyOptions o;
    o.answers = {{q.questions[0].name, kTypeA, "192.0.2.99"}};
    std::string wire = BuildReply(q, o);
    // The wire ends with the record's two length bytes and four address bytes, so the fifth byte
    // from the end is the low length byte. Changing it from 4 to 3 and dropping the last byte
    // keeps the length consistent with the data, yet three bytes are no IPv4 address. The reply
    // thus matches its query but has to be judged malformed.
    wire[wire.size() - 5] = 3;
    return {wire.substr(0, wire.size() - 1)};
  };
  struct Case {
    std::string name;
    FakeDnsServer::Script first;
  };
  const Case cases[] = {
      {"SERVFAIL", rcode(kRcodeServerFailure)},
      {"REFUSED", rcode(kRcodeRefused)},
      {"malformed records", garbled},
      {"silent", [](const Message&, bool) { return std::vector<std::string>{}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDnsServer first(c.first);
    FakeDnsServer second(Serve(kZone));
    auto got = Lookup("api.example", ConfigFor({first.server(), second.server()}));
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_THAT(*got, UnorderedElementsAre("192.0.2.1", "2001:db8::1"));
    EXPECT_THAT(Asked(first), UnorderedElementsAre("api.example.", "api.example./AAAA"));
    EXPECT_THAT(Asked(second), UnorderedElementsAre("api.example.", "api.example./AAAA"));
  }
}

TEST(LookupTest, ASilentServerIsAskedAgainOnTheNextAttempt) {
  // std::atomic cannot be copied, so the counter sits behind a shared_ptr: the lambda stays
  // copyable and its copies share one count.
  auto seen = std::make_shared<std::atomic<int>>(0);
  auto answer = Serve(kZone);
  FakeDnsServer dns([seen, answer](const Message& q, bool tcp) {
    // The first round of queries (A and AAAA) is lost.
    return seen->fetch_add(1) < 2 ? std::vector<std::string>{} : answer(q, tcp);
  });
  Config config = ConfigFor({dns.server()});
  config.attempts = 2;
  auto got = Lookup("api.example", config);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(*got, UnorderedElementsAre("192.0.2.1", "2001:db8::1"));
  // Two questions on each of two attempts: counts 0 and 1 go unanswered, 2 and 3 get replies.
  EXPECT_EQ(dns.asked().size(), 4u);
}

// Several replies come back for one query and only the last is genuine. The exchange has to drop
// the others and keep waiting within the same timeout, since with one attempt there is no second
// round to hide a query given up too early.
TEST(LookupTest, AnswersToSomethingElseAreIgnoredWhileWaiting) {
  FakeDnsServer dns([](const Message& q, bool) -> std::vector<std::string> {
    const std::string& name = q.questions[0].name;
    uint16_t type = q.questions[0].type;
    // Builds a reply that carries an address found nowhere in the expected result, so accepting
    // one shows up at once. The record is named after the question the reply claims to answer,
    // which keeps it consistent in itself.
    auto spoof = [&](ReplyOptions o) {
      o.answers = {{o.question_name.empty() ? name : o.question_name, type,
                    type == kTypeA ? "203.0.113.66" : "2001:db8::66"}};
      return BuildReply(q, o);
    };
    ReplyOptions wrong_id;
    wrong_id.id_xor = 0x0101;
    ReplyOptions wrong_name;
    wrong_name.question_name = "evil.example.";
    ReplyOptions right;
    right.answers = {{name, type, type == kTypeA ? "192.0.2.1" : "2001:db8::1"}};
    // The first, right in all but its source port, leaves from another port.
    return {spoof({}), spoof(wrong_id), spoof(wrong_name), "\x01garbage", BuildReply(q, right)};
  });
  dns.SendFirstFromAnotherPort();
  auto got = Lookup("api.example", ConfigFor({dns.server()}));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(*got, UnorderedElementsAre("192.0.2.1", "2001:db8::1"));
}

// The UDP replies are truncated and empty, so the addresses can only come from TCP. Truncation
// alone must not count as server trouble: the same server, the only one configured, is asked both
// questions again.
TEST(LookupTest, TruncatedAnswersAreAskedAgainOverTcp) {
  FakeDnsServer dns([](const Message& q, bool tcp) -> std::vector<std::string> {
    ReplyOptions o;
    if (!tcp) {
      o.truncated = true;
    } else {
      o.answers = {{q.questions[0].name, q.questions[0].type,
                    q.questions[0].type == kTypeA ? "192.0.2.1" : "2001:db8::1"}};
    }
    return {BuildReply(q, o)};
  });
  auto got = Lookup("api.example", ConfigFor({dns.server()}));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(*got, UnorderedElementsAre("192.0.2.1", "2001:db8::1"));
  EXPECT_THAT(Asked(dns), UnorderedElementsAre("api.example.", "api.example./AAAA", "api.example.+tcp",
                                               "api.example./AAAA+tcp"));
}

// The question list holds no entry without "+tcp", which shows that UDP is not tried first.
TEST(LookupTest, UseVcAsksOverTcpOnly) {
  FakeDnsServer dns(Serve(kZone));
  Config config = ConfigFor({dns.server()});
  config.use_tcp = true;
  auto got = Lookup("api.example", config);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(*got, UnorderedElementsAre("192.0.2.1", "2001:db8::1"));
  EXPECT_THAT(Asked(dns), UnorderedElementsAre("api.example.+tcp", "api.example./AAAA+tcp"));
}

// Each type goes through the servers in a call of its own, so the AAAA query is sent only after
// the A question is settled.
TEST(LookupTest, SingleRequestAsksAThenAAAA) {
  FakeDnsServer dns(Serve(kZone));
  Config config = ConfigFor({dns.server()});
  config.single_request = true;
  auto got = Lookup("api.example", config);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(Asked(dns), ElementsAre("api.example.", "api.example./AAAA"));
}

// The starting offset is shared by the whole process, so the test cannot know which server comes
// first. Two lookups in a row take neighbouring offsets, though, and with two servers each gets
// exactly one lookup, that is one A and one AAAA question.
TEST(LookupTest, RotateStartsEachNameAtTheNextServer) {
  FakeDnsServer one(Serve(kZone));
  FakeDnsServer two(Serve(kZone));
  Config config = ConfigFor({one.server(), two.server()});
  config.rotate = true;
  ASSERT_TRUE(Lookup("api.example", config).ok());
  ASSERT_TRUE(Lookup("api.example", config).ok());
  EXPECT_EQ(one.asked().size(), 2u);
  EXPECT_EQ(two.asked().size(), 2u);
}

// The hosts table and the DNS zone give different addresses for api.example, so the result tells
// which source answered. Localhost names and IP literals are settled before the sources are
// walked, which is why they cost no question even with DNS first. The first row also shows that a
// hosts hit ignores case and a final dot.
TEST(LookupTest, HostsFileAndSourceOrder) {
  HostsTable hosts = ParseHosts("10.9.0.1 api.example\nfd00::9 api.example\n10.9.0.2 only-in-files\n");
  struct Case {
    std::string name, host;
    std::vector<Source> order;
    std::vector<std::string> want;
    size_t questions;
  };
  const Case cases[] = {
      {"files first: a hit asks nothing", "API.example.", kFilesDns, {"10.9.0.1", "fd00::9"}, 0},
      {"dns first", "api.example", {Source::kDns, Source::kFiles}, {"192.0.2.1", "2001:db8::1"}, 2},
      {"dns first, files after no such host",
       "only-in-files",
       {Source::kDns, Source::kFiles},
       {"10.9.0.2"},
       2},
      {"dns only", "only-in-files", {Source::kDns}, {}, 2},
      {"files only", "api.example.", {Source::kFiles}, {"10.9.0.1", "fd00::9"}, 0},
      {"localhost without an entry", "localhost", kFilesDns, {"127.0.0.1", "::1"}, 0},
      {"under .localhost, dns first",
       "App.Localhost.",
       {Source::kDns, Source::kFiles},
       {"127.0.0.1", "::1"},
       0},
      {"an IP literal", "fd00::7", kFilesDns, {"fd00::7"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDnsServer dns(Serve(kZone));
    auto got = Lookup(c.host, ConfigFor({dns.server()}), hosts, c.order);
    // Checked before the outcome, so that the failing row is held to its question count as well.
    EXPECT_EQ(dns.asked().size(), c.questions);
    if (c.want.empty()) {
      EXPECT_FALSE(got.ok());
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error().Message();
    if (c.questions == 0) {
      EXPECT_THAT(*got, ElementsAreArray(c.want));
    } else {
      EXPECT_THAT(*got, ::testing::UnorderedElementsAreArray(c.want));
    }
  }
  FakeDnsServer dns(Serve(kZone));
  // An entry in the hosts file wins over the built-in pair, and ::1 is not added to it.
  auto got = Lookup("localhost", ConfigFor({dns.server()}), ParseHosts("127.0.1.1 localhost\n"));
  ASSERT_TRUE(got.ok());
  EXPECT_THAT(*got, ElementsAre("127.0.1.1"));
}

// The search list makes the lookup try longer names too, such as "quiet.example.corp.example.",
// yet the message may name only the host as the caller wrote it. Refused names give the plain "no
// such host" error. Among them are a label of 64 bytes, one over the limit, and a name of 254
// bytes without the final dot that length requires.
TEST(LookupTest, ErrorsReadAsGos) {
  auto silent = [](const Message&, bool) { return std::vector<std::string>{}; };
  auto servfail = [](const Message& q, bool) -> std::vector<std::string> {
    ReplyOptions o;
    o.rcode = kRcodeServerFailure;
    return {BuildReply(q, o)};
  };
  struct Case {
    std::string host;
    FakeDnsServer::Script script;
    std::string want;
    bool asks;
  };
  const Case cases[] = {
      {"gone.example", Serve(kZone), "lookup gone.example: no such host", true},
      {"quiet.example", silent, "lookup quiet.example: i/o timeout", true},
      {"broken.example", servfail, "lookup broken.example: server misbehaving", true},
      // Names that are no DNS name are refused before any query.
      {"", Serve(kZone), "lookup : no such host", false},
      {"a..example", Serve(kZone), "lookup a..example: no such host", false},
      {"-a.example", Serve(kZone), "lookup -a.example: no such host", false},
      {"a-.example", Serve(kZone), "lookup a-.example: no such host", false},
      {"a b.example", Serve(kZone), "lookup a b.example: no such host", false},
      {"a!.example", Serve(kZone), "lookup a!.example: no such host", false},
      {std::string(64, 'a') + ".example", Serve(kZone),
       "lookup " + std::string(64, 'a') + ".example: no such host", false},
      {std::string(250, 'a') + ".exa", Serve(kZone), "lookup " + std::string(250, 'a') + ".exa: no such host",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host.substr(0, 20));
    FakeDnsServer dns(c.script);
    Config config = ConfigFor({dns.server()});
    config.search = {"corp.example."};
    auto got = Lookup(c.host, config);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Message(), c.want);
    // A refused host must cause no query at all, not even one for its search list names.
    EXPECT_EQ(!dns.asked().empty(), c.asks);
  }
}

TEST(LookupTest, TheNameAsGivenHasTheLastWordOnTheError) {
  // A silent search domain and a name that does not exist: the name as
  // given decides the error, as Go's resolver words it.
  auto nx = Serve({});
  FakeDnsServer dns([nx](const Message& q, bool tcp) {
    return SameName(q.questions[0].name, "gone.example.") ? nx(q, tcp) : std::vector<std::string>{};
  });
  // With ndots 1 the given name is asked first, and the later timeout of the search domain must
  // not replace its "no such host". With ndots 2 the timeout comes first and the given name's
  // failure must replace it. Both orders end in the same message.
  for (int ndots : {1, 2}) {
    SCOPED_TRACE(ndots);
    Config config = ConfigFor({dns.server()});
    config.search = {"corp.example."};
    config.ndots = ndots;
    auto got = Lookup("gone.example", config);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Message(), "lookup gone.example: no such host");
  }
}

TEST(LookupTest, ReadsTheSystemFilesItIsGiven) {
  tarvex::testing::TempDir dir;
  FakeDnsServer dns(Serve(kZone));
  Files files;
  files.hosts = dir.Write("hosts", "10.3.0.1 box.example\n");
  files.nsswitch = dir.Write("nsswitch.conf", "hosts: files dns\n");
  // resolv.conf names port 53 only; the file read here points at a server
  // nothing answers on, which the hosts hit never asks.
  files.resolv_conf = dir.Write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
  // Calls the overload that loads its configuration from files, not the Lookup helper. All three
  // paths are overridden, so the result does not depend on the machine's own /etc.
  auto got = LookupHost("box.example", files);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_THAT(*got, ElementsAre("10.3.0.1"));
  EXPECT_THAT(dns.asked(), IsEmpty());
}

}  // namespace
}  // namespace tarvex::resolver
