/*
 * Checks the exact bytes of a query, the decoding of hand-built responses, and how broken input is
 * reported. Head gives most responses their first 29 bytes: 12 of header, 13 of name, 4 of type
 * and class. Records appended to it therefore start at offset 29, and the pointer bytes written
 * out in the tests depend on that, so a change to Head's question means recomputing them.
 */
#include "resolver/dns_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::resolver {
namespace {

using ::testing::HasSubstr;

// Takes ints because a braced list of char would reject constants such as 0xc0 as narrowing where
// char is signed.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// A response header (ID 0x1234, RD RA) with one question and `answers`
// answers, then "api.example." A IN as the question (at offset 12).
std::string Head(int answers, int rcode = 0) {
  // The answer count goes into the low byte of its field, so it must stay below 256, and the
  // caller has to append that many records for a well-formed message.
  return Bytes({0x12, 0x34, 0x81, 0x80 | rcode, 0, 1, 0, answers, 0, 0, 0, 0}) +
         Bytes({3, 'a', 'p', 'i', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0, 0, 1, 0, 1});
}

TEST(DnsMessageTest, QueryHasOneQuestionRecursionAndEdns0) {
  auto wire = BuildQuery(0xbeef, Question{"Api.Example.", kTypeAAAA, kClassINET});
  ASSERT_TRUE(wire.ok()) << wire.error().Message();
  // Header: ID, RD, one question, one additional record.
  EXPECT_EQ(wire->substr(0, 12), Bytes({0xbe, 0xef, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 1}));
  // OPT: root name, type 41, 1232 bytes, no extended RCODE, no options.
  EXPECT_EQ(wire->substr(wire->size() - 11), Bytes({0, 0, 41, 0x04, 0xd0, 0, 0, 0, 0, 0, 0}));
  // Reading the query back shows that the writer and the parser agree, and that the name keeps its
  // letter case.
  auto parsed = ParseMessage(*wire);
  ASSERT_TRUE(parsed.ok());
  EXPECT_FALSE(parsed->header.response);
  EXPECT_TRUE(parsed->header.recursion_desired);
  ASSERT_EQ(parsed->questions.size(), 1u);
  EXPECT_EQ(parsed->questions[0].name, "Api.Example.");
  EXPECT_EQ(parsed->questions[0].type, kTypeAAAA);
  EXPECT_TRUE(parsed->has_additional);
}

TEST(DnsMessageTest, QueryRefusesNamesWithoutAWireForm) {
  EXPECT_FALSE(BuildQuery(1, Question{"a..example.", kTypeA, kClassINET}).ok());
  EXPECT_FALSE(BuildQuery(1, Question{std::string(64, 'a') + ".example.", kTypeA, kClassINET}).ok());
  // Each label is within 63 bytes, so it is the total that fails: 1 + 5 * 61 = 306, over 255.
  std::string long_name;
  for (int i = 0; i < 5; ++i) long_name += std::string(60, 'a') + ".";
  EXPECT_FALSE(BuildQuery(1, Question{long_name, kTypeA, kClassINET}).ok());
}

// The CNAME starts at 29 and has 12 bytes before its data, which puts "edge" at 41, where both
// later records point. Offset 16 is the "example" label, behind the header and the 4 bytes of
// "api". Reading edge.example. as an owner name thus follows two pointers in a row.
TEST(DnsMessageTest, AnswersFollowCompressionPointers) {
  // api.example. CNAME edge.example. (pointer into the question's
  // "example"), then edge.example. A 192.0.2.7 and AAAA 2001:db8::7 (their
  // names pointing at the CNAME's data).
  std::string wire = Head(3) +
                     Bytes({0xc0, 12, 0, 5, 0, 1, 0, 0, 0, 60, 0, 7, 4, 'e', 'd', 'g', 'e', 0xc0, 16}) +
                     Bytes({0xc0, 41, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 192, 0, 2, 7}) +
                     Bytes({0xc0, 41,   0, 28, 0, 1, 0, 0, 0, 60, 0, 16, 0x20, 0x01,
                            0x0d, 0xb8, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0,  0,    7});
  auto m = ParseMessage(wire);
  ASSERT_TRUE(m.ok()) << m.error().Message();
  EXPECT_TRUE(m->header.response);
  EXPECT_EQ(m->header.id, 0x1234);
  EXPECT_FALSE(m->malformed);
  ASSERT_EQ(m->answers.size(), 3u);
  EXPECT_EQ(m->answers[0].name, "api.example.");
  EXPECT_EQ(m->answers[0].data, "edge.example.");
  EXPECT_EQ(m->answers[1].name, "edge.example.");
  EXPECT_EQ(m->answers[1].data, "192.0.2.7");
  EXPECT_EQ(m->answers[2].data, "2001:db8::7");
}

TEST(DnsMessageTest, MalformedMessages) {
  struct Case {
    std::string name, wire;
    bool parses;  // header and question readable, the records not
  };
  // The looping names start at 29: the first points at itself, the second goes from "x" at 29 to
  // "y" at 33 and back. c0 ff leads to offset 255, beyond these short messages. In the last case
  // one record is complete and the second is missing.
  const Case cases[] = {
      {"short header", Bytes({0x12, 0x34, 0x81}), false},
      {"question cut short", Head(0).substr(0, 20), false},
      {"pointer to itself", Head(1) + Bytes({0xc0, 29, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 1, 2, 3, 4}), true},
      {"two pointers in a loop",
       Head(1) + Bytes({1, 'x', 0xc0, 33, 1, 'y', 0xc0, 29, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 1, 2, 3, 4}),
       true},
      {"pointer past the end", Head(1) + Bytes({0xc0, 0xff, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 1, 2, 3, 4}),
       true},
      {"reserved label type", Head(1) + Bytes({0x40, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 1, 2, 3, 4}), true},
      {"A record of 5 bytes", Head(1) + Bytes({0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 5, 1, 2, 3, 4, 5}),
       true},
      {"record data past the end", Head(1) + Bytes({0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 1, 2}), true},
      {"fewer records than counted", Head(2) + Bytes({0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 1, 2, 3, 4}),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = ParseMessage(c.wire);
    ASSERT_EQ(m.ok(), c.parses);
    // Damage after the question still gives a message, with the flag set; damage before that gives
    // an error instead.
    if (m.ok()) {
      EXPECT_TRUE(m->malformed);
    } else {
      EXPECT_THAT(m.error().Message(), HasSubstr("malformed"));
    }
  }
}

TEST(DnsMessageTest, ExtendedRcodeAndEscapedLabels) {
  // An OPT record in the additional section with extended RCODE 1 makes
  // RCODE 16 (BADVERS); a label holding a dot is escaped.
  std::string wire = Bytes({0x12, 0x34, 0x81, 0x80, 0, 1, 0, 1, 0, 0, 0, 1}) +
                     Bytes({3, 'a', '.', 'b', 0, 0, 1, 0, 1}) +
                     Bytes({0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 1, 2, 3, 4}) +
                     Bytes({0, 0, 41, 0x04, 0xd0, 1, 0, 0, 0, 0, 0});
  auto m = ParseMessage(wire);
  ASSERT_TRUE(m.ok());
  // The OPT record's TTL bytes are 1, 0, 0, 0: the top byte 1 shifted left by four is 16, joined
  // to a header RCODE of 0.
  EXPECT_EQ(m->header.rcode, 16);
  EXPECT_EQ(m->questions[0].name, "a\\046b.");
  EXPECT_TRUE(m->has_additional);
  // One label that contains a dot is a different name from the two labels "a" and "b".
  EXPECT_FALSE(SameName(m->questions[0].name, "a.b."));
  EXPECT_TRUE(SameName("API.example", "api.EXAMPLE."));
}

}  // namespace
}  // namespace tarvex::resolver
