#include "catalog/values.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/fixtures_test.h"

namespace tarvex::catalog {
namespace {

// "a.b.c=value" for each path a writer returns.
std::vector<std::string> Render(const std::vector<extensions::ValuePath>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    std::string value = p.Value.kind() == encoding::Node::Kind::Bool ? (p.Value.AsBool() ? "true" : "false")
                                                                     : "'" + p.Value.AsString() + "'";
    out.push_back(fmt::format("{}={}", fmt::join(p.Path, "."), value));
  }
  return out;
}

std::vector<std::string> WriterOutput(std::string_view product, const apis::Manifest& m) {
  for (const auto& writer : fixtures::Handlers().GetValuesWriters()) {
    auto paths = writer->WriteValues(m);
    EXPECT_TRUE(paths.ok());
    if (paths.ok() && !paths->empty() && paths->front().Path[3] == config::GetApplicationName(product)) {
      return Render(*paths);
    }
  }
  return {};
}

TEST(ValuesWriters, WriteTheirPathsInOrderWithBase64ConnectionStrings) {
  apis::Manifest m = apis::FromProductList(config::ProductNames());
  m.FsDrovlings->SQLConnectionString = "fs";
  m.FerroHub->SQLConnectionString = "fh";
  m.FerroOps->SQLConnectionString = "fo";
  m.TallyService->SQLConnectionString = "ts";
  m.Glimmora->SQLConnectionString = "gl";
  m.TaskDelving->SQLConnectionString = "td";
  m.TestWarden->SQLConnectionString = "tw";
  m.Quins->ExternalObjectStorage.emplace().S3.emplace();
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"pell_center", {"global.applications.apps.pellcenter.enabled=true"}},
      {"fsdrovlings",
       {"global.applications.apps.fsdrovlings.enabled=true",
        "global.userInputs.fsdrovlings.sqlConnectionString='ZnM='"}},
      {"ferro_hub",
       {"global.applications.apps.ferrohub.enabled=true", "global.applications.apps.ferrostore.enabled=true",
        "global.userInputs.ferrohub.sqlConnectionString='Zmg='"}},
      {"ferro_ops",
       {"global.applications.apps.ferroops.enabled=true",
        "global.userInputs.ferroops.sqlConnectionString='Zm8='"}},
      {"quins", {"global.applications.apps.bq.enabled=true"}},
      {"tallyservice",
       {"global.applications.apps.tallyservice.enabled=true",
        "global.userInputs.tallyservice.sqlConnectionString='dHM='"}},
      {"glimmora",
       {"global.applications.apps.glimmora.enabled=true",
        "global.userInputs.glimmora.sqlConnectionString='Z2w='"}},
      {"task_delving",
       {"global.applications.apps.taskdelving.enabled=true",
        "global.userInputs.taskdelving.sqlConnectionString='dGQ='"}},
      {"test_warden",
       {"global.applications.apps.testwarden.enabled=true",
        "global.userInputs.testwarden.sqlConnectionString='dHc='"}},
  };
  for (const auto& [product, want] : cases) EXPECT_EQ(WriterOutput(product, m), want) << product;
}

TEST(ValuesWriters, WriteNothingForAbsentProducts) {
  apis::Manifest empty;
  auto writers = fixtures::Handlers().GetValuesWriters();
  EXPECT_EQ(writers.size(), 13u);
  for (const auto& writer : writers) {
    auto paths = writer->WriteValues(empty);
    ASSERT_TRUE(paths.ok());
    EXPECT_TRUE(paths->empty());
  }
}

TEST(ValuePaths, AreBuiltUnderTheirPrefixes) {
  EXPECT_THAT(AppEnabled("bq").Path, testing::ElementsAre("global", "applications", "apps", "bq", "enabled"));
  auto input = EncodedUserInput({"x", "y"}, "secret");
  EXPECT_THAT(input.Path, testing::ElementsAre("global", "userInputs", "x", "y"));
  EXPECT_EQ(input.Value, encoding::Node::String("c2VjcmV0"));
  EXPECT_EQ(EncodedUserInput({"x"}, "").Value, encoding::Node::String(""));
}

}  // namespace
}  // namespace tarvex::catalog
