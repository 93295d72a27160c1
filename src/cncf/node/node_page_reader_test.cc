/*
 * Checks what the page reader keeps from a full page cut into pieces of several sizes, and what
 * Finish returns for last pages, an empty body and text that is no node list.
 */
#include "cncf/node/node_page_reader.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::node {
namespace {

// Holds decoys beside the wanted fields: name, continue, type and status under other parents, a
// Ready condition whose status comes before its type, a node whose status comes before its
// metadata, and an item that is a string.
const char* kPage = R"({"kind":"NodeList","apiVersion":"v1",
  "metadata":{"resourceVersion":"42","continue":"NDJ8bm9kZS0x"},
  "items":[
    {"metadata":{"name":"node-0","labels":{"name":"label-not-name"},"annotations":{"continue":"no"}},
     "spec":{"metadata":{"name":"spec-not-name"}},
     "status":{"conditions":[{"type":"MemoryPressure","status":"False"},
                             {"status":"True","reason":"KubeletReady","type":"Ready"}],
               "nodeInfo":{"type":"Ready","status":"True"}}},
    {"metadata":{"name":"n\u00e9\n1"},"status":{"conditions":[{"type":"Ready","status":"Unknown"}]}},
    {"status":{"conditions":[{"type":"ready","status":"True"}]},"metadata":{"name":"node-2"}},
    "not-a-node",
    {"metadata":{"name":"node-3"}}
  ]})";

TEST(NodePageReaderTest, KeepsNamesReadyConditionsAndTheTokenWhereverThePiecesAreCut) {
  const std::string text = kPage;
  // The whole text, then 1, 3 and 64 bytes at a time; single bytes split keys and escapes across
  // calls.
  for (size_t piece : {text.size(), size_t(1), size_t(3), size_t(64)}) {
    // An entry already present shows that the reader appends and does not clear.
    std::vector<NodeInfo> nodes{{"from-an-earlier-page", {}}};
    nodePageReader reader(&nodes);
    for (size_t at = 0; at < text.size(); at += piece)
      ASSERT_TRUE(reader.Feed(std::string_view(text).substr(at, piece))) << piece;
    auto token = reader.Finish();
    ASSERT_TRUE(token.ok()) << token.error().Message();
    EXPECT_EQ(*token, "NDJ8bm9kZS0x");
    // One earlier node plus four item objects; the string item adds none.
    ASSERT_EQ(nodes.size(), 5u) << piece;
    EXPECT_EQ(nodes[0].Name, "from-an-earlier-page");
    EXPECT_EQ(nodes[1].Name, "node-0");
    ASSERT_EQ(nodes[1].Conditions.size(), 1u);
    EXPECT_EQ(nodes[1].Conditions[0].Type, "Ready");
    EXPECT_EQ(nodes[1].Conditions[0].Status, "True");
    // The JSON escapes arrive decoded: the accented letter as its two UTF-8 bytes, the line break
    // as one character.
    EXPECT_EQ(nodes[2].Name, "n\xC3\xA9\n1");
    ASSERT_EQ(nodes[2].Conditions.size(), 1u);
    EXPECT_EQ(nodes[2].Conditions[0].Status, "Unknown");
    EXPECT_EQ(nodes[3].Name, "node-2");
    EXPECT_TRUE(nodes[3].Conditions.empty());  // "ready" is not "Ready"
    EXPECT_EQ(nodes[4].Name, "node-3");
    EXPECT_TRUE(nodes[4].Conditions.empty());
  }
}

TEST(NodePageReaderTest, LastPagesAndBodiesThatAreNoList) {
  struct Case {
    std::string body;
    bool ok;
    std::string token_or_error;
  } cases[] = {
      {R"({"kind":"NodeList","metadata":{"resourceVersion":"7"},"items":[]})", true, ""},
      {R"({"kind":"NodeList","metadata":{"continue":""},"items":null})", true, ""},
      {"", true, ""},  // No Content
      {R"({"items":[{"metadata":{"name":"a"}})", false, "cannot decode the node list: "},
      {R"([{"metadata":{"name":"a"}}])", false, "cannot decode the node list: "},
      {"<html>proxy error</html>", false, "cannot decode the node list: "},
  };
  for (const Case& c : cases) {
    std::vector<NodeInfo> nodes;
    nodePageReader reader(&nodes);
    // The cut-off body feeds without complaint and fails only in Finish, so fed is checked for
    // good bodies alone.
    bool fed = reader.Feed(c.body);
    auto token = reader.Finish();
    ASSERT_EQ(token.ok(), c.ok) << c.body;
    if (c.ok) {
      EXPECT_TRUE(fed);
      EXPECT_EQ(*token, c.token_or_error) << c.body;
    } else {
      // Finding the text at position 0 makes this a prefix test, leaving the parser's own wording
      // open.
      EXPECT_EQ(token.error().Message().rfind(c.token_or_error, 0), 0u) << token.error().Message();
    }
  }
}

}  // namespace
}  // namespace tarvex::cncf::node
