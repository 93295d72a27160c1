#include "cncf/istio/output_rules.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace tarvex::cncf::istio {
namespace {

std::string Fixture(const std::string& name) {
  return tarvex::testing::ReadSourceFile("src/cncf/istio/testdata/" + name);
}

TEST(OutputLinesTest, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
  EXPECT_EQ(OutputLines("a\r\nb\n\r\n\r\r\nc"), (std::vector<std::string>{"a", "b", "", "\r", "c"}));
  EXPECT_EQ(OutputLines(""), (std::vector<std::string>{""}));
}

TEST(FindStaleLineTest, TerminalOutputOfIstioctlPs) {
  EXPECT_EQ(FindStaleLine(Fixture("ps_synced.txt")), std::nullopt);
  EXPECT_EQ(FindStaleLine(Fixture("ps_stale_at_line_end.txt")), std::nullopt);
  EXPECT_EQ(FindStaleLine(Fixture("ps_stale.txt")),
            "reviews-v1-6f4b8c7d9-x2v7p.default  Kubernetes  SYNCED  STALE  SYNCED  SYNCED  NOT SENT  "
            "istiod-6cf8d4f9cb-wm7x6  1.20.3");
  auto never = FindStaleLine(Fixture("ps_stale_never_acknowledged.txt"));
  ASSERT_TRUE(never.has_value());
  EXPECT_TRUE(never->starts_with("ratings-v1")) << *never;
  EXPECT_EQ(FindStaleLine("x STALE\r\n"), std::nullopt);
  EXPECT_EQ(FindStaleLine("xSTALE y"), std::nullopt);
}

TEST(FindConfigFindingTest, TerminalOutputOfIstioctlAnalyze) {
  EXPECT_EQ(FindConfigFinding(Fixture("analyze_clean.txt")), std::nullopt);
  EXPECT_EQ(FindConfigFinding(Fixture("analyze_info_only.txt")), std::nullopt);
  EXPECT_EQ(FindConfigFinding(""), std::nullopt);
  EXPECT_EQ(FindConfigFinding("\r\n\r\n"), std::nullopt);
  EXPECT_EQ(FindConfigFinding("info: lower case\r\niNfO mixed\r\n"), std::nullopt);
  EXPECT_EQ(FindConfigFinding(Fixture("analyze_warning.txt")),
            "Warning [IST0101] (VirtualService default/reviews) Referenced host not found: \"reviews2\"");
  auto errors = FindConfigFinding(Fixture("analyze_errors.txt"));
  ASSERT_TRUE(errors.has_value());
  EXPECT_TRUE(errors->starts_with("Error [IST0145]"));
  // On a terminal istioctl colours the level word of warnings and errors;
  // an informational line keeps "Info" at its start, followed by the reset.
  EXPECT_EQ(FindConfigFinding(Fixture("analyze_info_only_colored.txt")), std::nullopt);
  EXPECT_EQ(FindConfigFinding(Fixture("analyze_warning_colored.txt")),
            "\x1b[33mWarning\x1b[0m [IST0101] (VirtualService default/reviews) Referenced host not found: "
            "\"reviews2\"");
}

TEST(FindConfigFindingTest, OnlyTheAnalyzersOwnSuccessLineIsPassed) {
  EXPECT_EQ(FindConfigFinding("\u2714 Some other claim\r\n"), "\u2714 Some other claim");
  EXPECT_EQ(FindConfigFinding("No validation issues found\r\n"), "No validation issues found");
  EXPECT_EQ(FindConfigFinding(" Info indented\r\n"), " Info indented");
  EXPECT_EQ(
      FindConfigFinding("Info a\r\n\u2714 No validation issues found when analyzing namespace: default.\r\n"
                        "Warning [IST0103] x\r\n"),
      "Warning [IST0103] x");
}

}  // namespace
}  // namespace tarvex::cncf::istio
