/*
 * Checks both selector kinds by parsing text and matching it against small JSON objects built in
 * the test. Tables pair a selector with its expected result, and the selector is streamed into
 * each failure so the broken row can be found.
 */
#include "kubeserver/label_selector.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace tarvex::kubeserver {
namespace {

namespace json = boost::json;

TEST(LabelSelectorTest, MatchesEveryOperator) {
  json::object labels = json::parse(R"({"app":"web","tier":"front","env":"prod"})").as_object();
  struct Case {
    const char* selector;
    bool match;
  } cases[] = {
      {"", true},
      {"app=web", true},
      {"app==web", true},
      {"app=db", false},
      {"app!=db", true},
      {"app!=web", false},
      {"missing!=x", true},
      {"env in (prod,staging)", true},
      {"env in (dev)", false},
      {"env notin (dev, staging)", true},
      {"env notin (prod)", false},
      {"missing notin (prod)", true},
      {"tier", true},
      {"missing", false},
      {"!missing", true},
      {"!tier", false},
      {"app=web,tier=front,!missing", true},
      {"app=web, tier=back", false},
  };
  for (const auto& c : cases) {
    auto sel = LabelSelector::Parse(c.selector);
    // ASSERT ends the test here, since the next line dereferences the result and needs a parsed
    // selector.
    ASSERT_TRUE(sel.ok()) << c.selector << ": " << sel.error().Message();
    EXPECT_EQ(sel->Matches(labels), c.match) << c.selector;
  }
}

TEST(LabelSelectorTest, RejectsMalformedSelectors) {
  // In order: no key before "="; a list that ends without ")"; an empty requirement after the
  // first comma; and "in" without "(", which leaves "a" as an existence test followed by something
  // other than a comma.
  for (const char* bad : {"=x", "a in (b", "a=b,,", "a in b"}) {
    EXPECT_FALSE(LabelSelector::Parse(bad).ok()) << bad;
  }
}

TEST(FieldSelectorTest, MatchesDottedPaths) {
  json::object pod =
      json::parse(R"({"metadata":{"name":"p1","namespace":"ns"},"status":{"phase":"Running"}})").as_object();
  struct Case {
    const char* selector;
    bool match;
  } cases[] = {
      {"metadata.name=p1", true},       {"metadata.name==p1", true},
      {"metadata.name=p2", false},      {"metadata.namespace=ns,status.phase!=Failed", true},
      {"status.phase!=Running", false}, {"spec.nodeName=", true},
  };
  // The "spec.nodeName=" row matches because the pod has no spec and an absent path compares as
  // empty text.
  for (const auto& c : cases) {
    auto sel = FieldSelector::Parse(c.selector);
    ASSERT_TRUE(sel.ok()) << c.selector;
    EXPECT_EQ(sel->Matches(pod), c.match) << c.selector;
  }
  EXPECT_EQ(FieldSelector::Parse("metadata.name=p1")->PinnedName(), "p1");
  EXPECT_FALSE(FieldSelector::Parse("nonsense").ok());
}

}  // namespace
}  // namespace tarvex::kubeserver
