#include "cli/choice_value.h"

#include <gtest/gtest.h>

namespace tarvex::cli {
namespace {

TEST(ChoiceValueTest, TakesOnlyAListedWordAndNamesTheListInItsOrder) {
  ChoiceValue v({"table", "json", "yaml"}, "table", "output", "string");
  EXPECT_EQ(v.String(), "table");
  EXPECT_EQ(v.Type(), "string");
  EXPECT_EQ(v.Choices(), (std::vector<std::string>{"table", "json", "yaml"}));

  ASSERT_TRUE(v.Set("yaml").ok());
  EXPECT_EQ(v.Get(), "yaml");

  for (const char* bad : {"", "JSON", "wide", "json "}) {
    util::Status st = v.Set(bad);
    ASSERT_FALSE(st.ok()) << bad;
    EXPECT_EQ(st.error().Message(), "output needs to be one of [table,json,yaml]");
    EXPECT_EQ(v.Get(), "yaml") << "a refused word leaves the value as it was";
  }
}

TEST(ChoiceValueTest, AWordAddedLaterCanStayOutOfTheRefusal) {
  ChoiceValue v({"json", "yaml", "table", "wide"}, "table", "output", "output", 3);
  EXPECT_TRUE(v.Set("wide").ok());
  EXPECT_EQ(v.Choices().size(), 4u) << "completion still offers it";
  util::Status st = v.Set("xml");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().Message(), "output needs to be one of [json,yaml,table]");
}

}  // namespace
}  // namespace tarvex::cli
