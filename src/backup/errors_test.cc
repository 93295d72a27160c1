#include "backup/errors.h"

#include <gtest/gtest.h>

namespace tarvex::backup {
namespace {

TEST(MatchCustomErrorTest, TestsTheTextsInOrder) {
  struct Case {
    const char* text;
    const util::Error& want;
  } cases[] = {
      {"backups.velero.io \"b\" already exists", ErrAlreadyExists()},
      {"backups.velero.io \"b\" not found", ErrNotFound()},
      {"could not find the requested resource", ErrNotFound()},
      {"dial tcp 127.0.0.1:1: connect: connection refused", ErrConnection()},
      {"not found after connection reset", ErrNotFound()},
      {"already exists, not found", ErrAlreadyExists()},
      {"admission webhook denied the request", ErrOperation()},
      {"Not Found", ErrOperation()},
  };
  for (const Case& c : cases) {
    const util::Error& got = matchCustomError(util::Error::New(c.text));
    EXPECT_TRUE(got.SameAs(c.want)) << c.text << " gave " << got.Message();
  }
}

TEST(MatchCustomErrorTest, SentinelTextsAreTheOnesUsersRead) {
  EXPECT_EQ(ErrAlreadyExists().Message(), "name already exists");
  EXPECT_EQ(ErrNotFound().Message(), "resource not found");
  EXPECT_EQ(ErrConnection().Message(), "error connecting to the cluster");
  EXPECT_EQ(ErrOperation().Message(), "unable to perform the operation");
  EXPECT_EQ(ErrResourceDeleted().Message(), "resource delete");
}

}  // namespace
}  // namespace tarvex::backup
