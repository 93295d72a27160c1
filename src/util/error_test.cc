#include "util/error.h"

#include <gtest/gtest.h>

#include "util/error_list.h"

namespace tarvex::util {
namespace {

class CodeDetail : public ErrorDetail {
 public:
  explicit CodeDetail(int code) : code(code) {}
  std::string Text() const override { return "code " + std::to_string(code); }
  int code;
};

TEST(ErrorTest, WrappingKeepsTheCauseTextAndIdentity) {
  Error sentinel = Error::New("not found");
  Error wrapped = Wrapf(sentinel, "cannot load config from path {}: {}", "/x.json");
  Error outer = Error::Wrap("failed to render", wrapped);

  EXPECT_EQ(outer.Message(), "failed to render: cannot load config from path /x.json: not found");
  EXPECT_TRUE(outer.Is(sentinel));
  EXPECT_TRUE(outer.Is(wrapped));
  EXPECT_FALSE(outer.Is(Error::New("not found"))) << "sentinels compare by identity, not text";
  ASSERT_NE(outer.Cause(), nullptr);
  EXPECT_TRUE(outer.Cause()->SameAs(wrapped));
}

TEST(ErrorTest, AsFindsACustomDetailAnywhereInTheChain) {
  Error coded = Error::FromDetail(std::make_shared<CodeDetail>(404));
  Error outer = Wrapf(coded, "get failed: {}");
  const CodeDetail* d = outer.As<CodeDetail>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->code, 404);
  EXPECT_EQ(outer.Message(), "get failed: code 404");
  EXPECT_EQ(Error::New("plain").As<CodeDetail>(), nullptr);
}

TEST(ErrorTest, ResultHoldsAValueOrAnError) {
  Result<int> good = 7;
  Result<int> bad = Error::New("boom");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "boom");
  Status fine = Ok();
  EXPECT_TRUE(fine.ok());
}

Result<std::string> Named(bool fail, const Error& cause) {
  if (fail) return Error::Wrap("cannot name it", cause);
  return std::string("tarvex");
}

Result<size_t> NameLength(bool fail, const Error& cause) {
  TARVEX_ASSIGN_OR_RETURN(const std::string& name, Named(fail, cause));
  TARVEX_ASSIGN_OR_RETURN(auto again, Named(false, cause));
  return name.size() + again.size();
}

TEST(ErrorTest, AssignOrReturnYieldsTheValueOrPassesTheWholeChainOn) {
  Error sentinel = Error::New("not found");
  Result<size_t> ok = NameLength(false, sentinel);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 12u);

  Result<size_t> failed = NameLength(true, sentinel);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Message(), "cannot name it: not found");
  EXPECT_TRUE(failed.error().Is(sentinel));
}

TEST(ErrorListTest, AggregateFollowsTheOneErrorRule) {
  struct Case {
    std::vector<std::string> texts;
    std::string want;  // empty: success
  };
  const Case cases[] = {
      {{}, ""},
      {{"a is required"}, "a is required"},
      {{"a is required", "a is required"}, "a is required"},
      {{"b", "a", "b", "c"}, "[b, a, c]"},
  };
  for (const auto& c : cases) {
    ErrorList list;
    for (const auto& t : c.texts) list.push_back(Error::New(t));
    Status st = Aggregate(list);
    if (c.want.empty()) {
      EXPECT_TRUE(st.ok());
    } else {
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().Message(), c.want);
    }
  }
}

TEST(ErrorListTest, ASingleErrorKeepsItsIdentity) {
  Error only = Error::New("only");
  Status st = Aggregate({only, Error::New("only")});
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(st.error().Is(only));
}

}  // namespace
}  // namespace tarvex::util
