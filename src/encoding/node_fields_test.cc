#include "encoding/node_fields.h"

#include <gtest/gtest.h>

#include "encoding/json_writer.h"

namespace tarvex::encoding {
namespace {

std::string Compact(const Node& n) {
  std::string json = ToJSON(n, {.indent = 0, .escape_html = false});
  json.pop_back();
  return json;
}

TEST(NodeFields, EmptyValuesAreLeftOutAndAPresentOptionalIsWrittenEvenEmpty) {
  Node m = Node::Mapping();
  SetIfNotEmpty(m, "emptyText", std::string());
  SetIfNotEmpty(m, "text", std::string("a"));
  SetIfNotEmpty(m, "noTexts", std::vector<std::string>{});
  SetIfNotEmpty(m, "texts", std::vector<std::string>{"x", ""});
  SetIfTrue(m, "no", false);
  SetIfTrue(m, "yes", true);
  SetIfPresent(m, "absent", std::nullopt);
  SetIfPresent(m, "presentEmpty", std::optional<std::string>(""));
  EXPECT_EQ(Compact(m), R"({"text":"a","texts":["x",""],"yes":true,"presentEmpty":""})");
}

}  // namespace
}  // namespace tarvex::encoding
