#include "cmd/util/confirmation.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvex::cmd {
namespace {

struct Answer {
  bool yes;
  std::string error;  // empty: none
};

Answer Ask(const std::string& input, int attempts, std::string* written = nullptr) {
  std::istringstream in(input);
  std::ostringstream out;
  ConfirmationOptions opts{attempts, &in, &out, "Delete? [y/n]\n"};
  auto r = opts.GetConfirmation();
  if (written) *written = out.str();
  if (!r.ok()) return {false, r.error().Message()};
  return {*r, ""};
}

TEST(ConfirmationTest, AcceptsOneLetterAnswersInAnyCaseWithBlanks) {
  struct Case {
    std::string input;
    bool yes;
  } cases[] = {{"y\n", true}, {"Y\n", true}, {" y \n", true}, {"N\n", false}, {"n\r\n", false}};
  for (const auto& c : cases) {
    Answer a = Ask(c.input, 5);
    EXPECT_EQ(a.error, "") << c.input;
    EXPECT_EQ(a.yes, c.yes) << c.input;
  }
}

TEST(ConfirmationTest, UnusableAnswersUseAttemptsAndRepeatTheQuestion) {
  std::string written;
  Answer a = Ask("maybe\nyes\ny\n", 5, &written);
  EXPECT_TRUE(a.yes);
  EXPECT_EQ(written, "Delete? [y/n]\nDelete? [y/n]\nDelete? [y/n]\n");

  a = Ask("yes\nno\n\nok\nnope\ny\n", 5, &written);
  EXPECT_FALSE(a.yes);
  EXPECT_EQ(a.error, "enter valid option y/n");
}

TEST(ConfirmationTest, InputEndingWithoutALineFeedIsAReadError) {
  EXPECT_EQ(Ask("y", 5).error, "error reading user input: EOF");
  EXPECT_EQ(Ask("", 5).error, "error reading user input: EOF");

  std::istringstream in("n");
  std::ostringstream out;
  ConfirmationOptions opts{5, &in, &out, "?\n"};
  auto r = opts.GetConfirmation();
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(util::EndOfInput()));
}

}  // namespace
}  // namespace tarvex::cmd
