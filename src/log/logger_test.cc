#include "log/logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <cmath>
#include <sstream>
#include <thread>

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

TEST_F(LoggerTest, AFieldNamedLikeAFixedKeyDoesNotRepeatIt) {
  SetLevel(Level::Info);
  SetFormat(Format::JSON);
  Info("observed", {{"level", "high"}, {"msg", "inner"}, {"app", "bq"}});
  std::string line = out.str();
  auto o = boost::json::parse(line).as_object();
  EXPECT_EQ(o.at("level").as_string(), "info") << line;
  EXPECT_EQ(o.at("msg").as_string(), "observed") << line;
  EXPECT_EQ(o.at("fields.level").as_string(), "high") << line;
  EXPECT_EQ(o.at("fields.msg").as_string(), "inner") << line;
  size_t level_members = 0;
  for (size_t at = 0; (at = line.find("\"level\":", at)) != std::string::npos; ++at) ++level_members;
  EXPECT_EQ(level_members, 1u) << line;

  out.str("");
  SetFormat(Format::Text);
  Info("observed", {{"level", "high"}});
  EXPECT_NE(out.str().find(" level=info msg=observed "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" fields.level=high\n"), std::string::npos) << out.str();
}

TEST_F(LoggerTest, NumbersThatJSONCannotHoldAreWrittenAsTexts) {
  SetLevel(Level::Info);
  SetFormat(Format::JSON);
  Info("ratio", {{"nan", std::nan("")}, {"inf", -HUGE_VAL}, {"half", 0.5}});
  auto o = boost::json::parse(out.str()).as_object();
  EXPECT_EQ(o.at("nan").as_string(), "NaN");
  EXPECT_EQ(o.at("inf").as_string(), "-Inf");
  EXPECT_EQ(o.at("half").as_double(), 0.5);
  out.str("");
  SetFormat(Format::Text);
  Info("ratio", {{"nan", std::nan("")}});
  EXPECT_NE(out.str().find(" nan=NaN\n"), std::string::npos) << out.str();
}

TEST_F(LoggerTest, EntriesBelowTheLevelAreDropped) {
  SetLevel(Level::Error);
  Warn("not ready");
  Info("noise");
  EXPECT_EQ(out.str(), "");
  Error("failed");
  EXPECT_NE(out.str().find("level=error"), std::string::npos);
}

TEST_F(LoggerTest, CapturedEntriesAreWrittenWhereTheCallerPutsThem) {
  SetLevel(Level::Info);
  std::vector<std::string> first, second;
  // Two threads, the second done first: their entries still come out in
  // the caller's order, each thread's own in its order.
  std::thread late([&] {
    Capture capture;
    Info("a1");
    Info("a2");
    first = capture.Take();
  });
  std::thread early([&] {
    Capture capture;
    Info("b1");
    std::vector<std::string> nested;
    {
      Capture inner;
      Info("nested");
      nested = inner.Take();
    }
    Info("dropped");
    capture.Take();
    // Written inside a capture, captured lines join it.
    WriteCaptured(nested);
    second = capture.Take();
  });
  early.join();
  late.join();
  EXPECT_EQ(out.str(), "");
  Info("main");
  WriteCaptured(first);
  WriteCaptured(second);
  std::string text = out.str();
  size_t main = text.find("msg=main"), a1 = text.find("msg=a1"), a2 = text.find("msg=a2"),
         nested = text.find("msg=nested");
  ASSERT_NE(nested, std::string::npos) << text;
  EXPECT_LT(main, a1);
  EXPECT_LT(a1, a2);
  EXPECT_LT(a2, nested);
  // Taken and not written: gone.
  EXPECT_EQ(text.find("b1"), std::string::npos) << text;
  EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST(ParseLevelTest, AcceptsTheLevelNamesInAnyCase) {
  struct Case {
    const char* text;
    Level want;
  } cases[] = {{"debug", Level::Debug}, {"WARN", Level::Warn},   {"warning", Level::Warn},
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
