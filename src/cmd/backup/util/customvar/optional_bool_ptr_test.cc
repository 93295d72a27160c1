#include "cmd/backup/util/customvar/optional_bool_ptr.h"

#include <gtest/gtest.h>

namespace tarvex::cmd::backup::customvar {
namespace {

TEST(OptionalBoolPtrTest, SpellingsAndEmptyText) {
  struct Case {
    const char* text;
    std::optional<bool> want;
  } cases[] = {
      {"", std::nullopt}, {"  ", std::nullopt}, {"1", true},      {"t", true},      {"T", true},
      {"TRUE", true},     {"true", true},       {"True", true},   {"0", false},     {"f", false},
      {"F", false},       {"FALSE", false},     {"false", false}, {"False", false},
  };
  for (const Case& c : cases) {
    OptionalBoolPtr v(true);
    ASSERT_TRUE(v.Set(c.text).ok()) << c.text;
    EXPECT_EQ(v.GetBoolPtr(), c.want) << c.text;
    EXPECT_EQ(v.String(), c.want ? (*c.want ? "true" : "false") : "nil");
  }
}

TEST(OptionalBoolPtrTest, OtherTextsAreRefusedAndChangeNothing) {
  for (const char* text : {"auto", "yes", " true", "tRUE", "nil"}) {
    OptionalBoolPtr v(false);
    auto st = v.Set(text);
    ASSERT_FALSE(st.ok()) << text;
    EXPECT_EQ(st.error().Message(),
              std::string("strconv.ParseBool: parsing \"") + text + "\": invalid syntax");
    EXPECT_EQ(v.GetBoolPtr(), false);
  }
}

TEST(OptionalBoolPtrTest, TypeNameAndCopies) {
  OptionalBoolPtr v;
  EXPECT_EQ(v.Type(), "optionalBoolPtr");
  EXPECT_EQ(v.String(), "nil");
  auto copy = v.GetBoolPtr();
  ASSERT_TRUE(v.Set("true").ok());
  EXPECT_FALSE(copy.has_value());
}

}  // namespace
}  // namespace tarvex::cmd::backup::customvar
