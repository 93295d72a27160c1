#include "backup/list_reader.h"

#include <gtest/gtest.h>

namespace tarvex::backup {
namespace {

const char* kList = R"({"apiVersion":"velero.io/v1","kind":"BackupList",
  "metadata":{"name":"not-an-item","resourceVersion":"42"},
  "items":[
    {"metadata":{"name":"b1","labels":{"name":"label-not-name","creationTimestamp":"x"},
                 "creationTimestamp":"2026-12-31T01:00:00Z","annotations":{"a":"\"quoted\" \u00e9"}},
     "spec":{"metadata":{"name":"spec-not-name"},"ttl":"720h0m0s","includedNamespaces":["a","b"]},
     "status":{"phase":"Completed","progress":{"totalItems":3,"itemsBackedUp":3,"phase":"no"},
               "startTimestamp":"2026-12-31T01:00:02Z","expiration":"2027-01-30T01:00:02Z","errors":0}},
    {"metadata":{"name":"b\u00e9\n2"},"status":{}},
    {"status":{"phase":"New","completionTimestamp":"2026-12-31T02:00:00Z"},"metadata":{"name":"b3"}}
  ]})";

void ExpectParsed(const std::vector<listedObject>& got) {
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].name, "b1");
  EXPECT_EQ(got[0].creationTimestamp, "2026-12-31T01:00:00Z");
  EXPECT_EQ(got[0].phase, "Completed");
  EXPECT_EQ(got[0].startTimestamp, "2026-12-31T01:00:02Z");
  EXPECT_EQ(got[0].expiration, "2027-01-30T01:00:02Z");
  EXPECT_EQ(got[1].name, "b\xC3\xA9\n2");
  EXPECT_EQ(got[1].phase, "");
  EXPECT_EQ(got[2].name, "b3");
  EXPECT_EQ(got[2].phase, "New");
  EXPECT_EQ(got[2].completionTimestamp, "2026-12-31T02:00:00Z");
}

TEST(ListReaderTest, KeepsOnlyTheItemsFieldsWhereverThePiecesAreCut) {
  const std::string text = kList;
  for (size_t piece : {text.size(), size_t(1), size_t(2), size_t(7), size_t(64)}) {
    listReader reader;
    for (size_t at = 0; at < text.size(); at += piece)
      ASSERT_TRUE(reader.Feed(std::string_view(text).substr(at, piece))) << piece;
    auto got = reader.Finish();
    ASSERT_TRUE(got.ok()) << got.error().Message();
    ExpectParsed(*got);
  }
}

TEST(ListReaderTest, BrokenOrCutBodiesAreErrors) {
  for (const char* body : {R"({"items":[{"metadata":{"name":"b1"}})", "not json", ""}) {
    listReader reader;
    reader.Feed(body);
    auto got = reader.Finish();
    ASSERT_FALSE(got.ok()) << body;
    EXPECT_EQ(got.error().Message().rfind("cannot decode the list: ", 0), 0u) << got.error().Message();
  }
}

// Whatever follows the document, other than blanks, makes the body no list,
// however its bytes arrive: fed in pieces, "{}" used to end the parser's
// part and the rest was taken as the start of another document.
TEST(ListReaderTest, TextAfterTheDocumentIsRefusedWhateverThePieces) {
  struct Case {
    std::string body;
    bool ok;
  } cases[] = {
      {R"({}]{"items":[{"metadata":{"name":"forged"}}]})", false},
      {R"({"items":[]} {"items":[]})", false},
      {R"({"items":[]}x)", false},
      {"{\"items\":[{\"metadata\":{\"name\":\"b1\"}}]} \r\n\t ", true},
  };
  for (const Case& c : cases) {
    for (size_t piece : {c.body.size(), size_t(1), size_t(2), size_t(3), size_t(13)}) {
      listReader reader;
      for (size_t at = 0; at < c.body.size(); at += piece)
        reader.Feed(std::string_view(c.body).substr(at, piece));
      auto got = reader.Finish();
      EXPECT_EQ(got.ok(), c.ok) << c.body << " in pieces of " << piece;
      if (got.ok()) {
        EXPECT_EQ(got->size(), 1u);
      } else {
        EXPECT_EQ(got.error().Message(), "cannot decode the list: extra data") << c.body;
      }
    }
  }
}

TEST(ListReaderTest, EmptyListHasNoObjects) {
  listReader reader;
  ASSERT_TRUE(reader.Feed(R"({"kind":"BackupList","items":[]})"));
  auto got = reader.Finish();
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->empty());
}

}  // namespace
}  // namespace tarvex::backup
