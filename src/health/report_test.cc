#include "health/report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvex::health {
namespace {

std::string Printed(const Report& r) {
  std::ostringstream out;
  r.Print(out);
  return out.str();
}

TEST(ReportTest, PrintsOneLineWithMarkerBracketedNameAndDescription) {
  Report r;
  r.Add({"NODE_READY", "All the nodes are ready", StatusHealthy});
  EXPECT_EQ(Printed(r), "\u2714 [NODE_READY] All the nodes are ready\n");
}

TEST(ReportTest, MarkerFollowsStatus) {
  struct Case {
    int64_t status;
    std::string line;
  } cases[] = {
      {1, "\u2714 [N] d\n"}, {2, "\u26A0 [N] d\n"}, {3, "\u274C [N] d\n"}, {4, "\u274C [N] d\n"},
      {0, " [N] d\n"},       {5, " [N] d\n"},       {-1, " [N] d\n"},
  };
  for (const Case& c : cases) {
    Report r;
    r.Add({"N", "d", static_cast<Status>(c.status)});
    EXPECT_EQ(Printed(r), c.line) << "status " << c.status;
  }
}

TEST(ReportTest, EmptyReportPrintsNothingAndIsSuccessful) {
  Report r;
  EXPECT_EQ(Printed(r), "");
  EXPECT_TRUE(r.IsSuccessful());
}

TEST(ReportTest, OneWarningAmongHealthyResultsIsUnsuccessfulAndOrderIsKept) {
  Report a, b;
  a.Add({"A", "first", StatusHealthy});
  b.Add({"B", "second", StatusWarning});
  b.Add({"C", "third", StatusHealthy});
  a.Append(b);
  EXPECT_FALSE(a.IsSuccessful());
  EXPECT_EQ(Printed(a), "\u2714 [A] first\n\u26A0 [B] second\n\u2714 [C] third\n");
}

TEST(ReportTest, UnknownStatusIsUnsuccessful) {
  Report r;
  r.Add({"longhorn", "x", StatusUnknown});
  EXPECT_FALSE(r.IsSuccessful());
}

TEST(ReportTest, FailingObjectsStayWithTheirFindingThroughAppend) {
  Report a, b;
  a.Add({"A", "first", StatusHealthy});
  b.Add({"B", "second", StatusHealthy});
  b.Add({"C", "third", StatusUnhealthy}, {{"worker-1"}, {}, {}});
  b.Add({"D", "fourth", StatusHealthy});
  a.Append(b);
  ASSERT_EQ(a.Results.size(), 4u);
  EXPECT_TRUE(a.FailingOf(0).Empty());
  EXPECT_TRUE(a.FailingOf(1).Empty());
  EXPECT_EQ(a.FailingOf(2).Nodes, std::vector<std::string>{"worker-1"});
  EXPECT_TRUE(a.FailingOf(3).Empty());
  EXPECT_EQ(Printed(a), "\u2714 [A] first\n\u2714 [B] second\n\u274C [C] third\n\u2714 [D] fourth\n");
}

}  // namespace
}  // namespace tarvex::health
