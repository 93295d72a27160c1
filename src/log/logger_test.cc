#include "log/logger.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <sstream>

namespace tarvex::log {
namespace {

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetOutput(out, false); }
  void TearDown() override {
    SetFormat(Format::Text);
    SetLevel(Level::Error);
  }
  std::ostringstream out;
};

TEST_F(LoggerTest, TextEntriesCarryTheFixedKeysThenSortedFields) {
  SetFormat(Format::Text);
  SetLevel(Level::Info);
  Info("using kubeconfig: /tmp/k", {{"zeta", 1}, {"application", "bq"}});
  std::string line = out.str();
  EXPECT_EQ(line.rfind("time=", 0), 0u) << line;
  size_t level = line.find(" level=info msg=\"using kubeconfig: /tmp/k\" func=");
  size_t file = line.find(" file=\"src/log/logger_test.cc:");
  size_t app = line.find(" application=bq zeta=1\n");
  EXPECT_NE(level, std::string::npos) << line;
  EXPECT_NE(file, std::string::npos) << line;
  EXPECT_NE(app, std::string::npos) << line;
  EXPECT_LT(level, file);
  EXPECT_LT(file, app);
  EXPECT_NE(line.find(" func=tarvex.log.LoggerTest"), std::string::npos) << line;
}

TEST_F(LoggerTest, JSONEntriesAreOneObjectPerLineAndSecretsNeverPrint) {
  SetFormat(Format::JSON);
  SetLevel(Level::Debug);
  Debug("connecting", {{"password", Secret("hunter2")}, {"backupList", std::vector<std::string>{"a", "b"}}});
  std::string line = out.str();
  EXPECT_EQ(line.find("hunter2"), std::string::npos);
  ASSERT_EQ(line.back(), '\n');
  auto v = boost::json::parse(line);
  const auto& o = v.as_object();
  EXPECT_EQ(o.at("level").as_string(), "debug");
  EXPECT_EQ(o.at("msg").as_string(), "connecting");
  EXPECT_EQ(o.at("password").as_string(), "[redacted]");
  EXPECT_EQ(o.at("backupList").as_array().size(), 2u);
  EXPECT_TRUE(o.contains("func"));
  EXPECT_TRUE(o.contains("file"));
  // The fixed keys come first, in their order.
  EXPECT_EQ(line.rfind("{\"time\":", 0), 0u);
  EXPECT_LT(line.find("\"level\""), line.find("\"msg\""));
  EXPECT_LT(line.find("\"func\""), line.find("\"file\""));
}

TEST_F(LoggerTest, EntriesBelowTheLevelAreDropped) {
  SetLevel(Level::Error);
  Warn("not ready");
  Info("noise");
  EXPECT_EQ(out.str(), "");
  Error("failed");
  EXPECT_NE(out.str().find("level=error"), std::string::npos);
}

TEST(ParseLevelTest, AcceptsTheLevelNamesInAnyCase) {
  struct Case {
    const char* text;
    Level want;
  } cases[] = {{"debug", Level::Debug}, {"WARN", Level::Warn}, {"warning", Level::Warn},
               {"Error", Level::Error}, {"trace", Level::Trace}, {"panic", Level::Panic}};
  for (const auto& c : cases) {
    auto l = ParseLevel(c.text);
    ASSERT_TRUE(l.ok()) << c.text;
    EXPECT_EQ(*l, c.want) << c.text;
  }
  EXPECT_FALSE(ParseLevel("verbose").ok());
}

}  // namespace
}  // namespace tarvex::log
