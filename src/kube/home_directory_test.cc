#include "kube/home_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "util/read_file.h"

namespace tarvex::kube {
namespace {

TEST(HomeDirectoryTest, ReadsTheHomeOfTheUsersPasswdEntry) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "# a comment is no entry\n"
      "short:x:1000:1000\n"
      "+nis:x:1000:1000::/nis:/bin/sh\n"
      "bad:x:10x0:1000::/bad:/bin/sh\n"
      "ops:x:1000:1000:Ops,,,:/home/ops:/bin/bash\n"
      "again:x:1000:1000::/home/again:/bin/sh\n"
      "nohome:x:1001:1001:::/bin/sh\n"
      "last:x:1002:1002::/home/last:/bin/sh";
  struct Case {
    uid_t uid;
    std::string home;
  } cases[] = {
      {0, "/root"}, {1000, "/home/ops"},   // the first well-formed entry for the uid
      {1001, ""},   {1002, "/home/last"},  // no newline after the last line
      {4242, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HomeFromPasswd(passwd, c.uid), c.home) << c.uid;
  EXPECT_EQ(HomeFromPasswd("", 0), "");
}

TEST(HomeDirectoryTest, HomeVariableFirstThenThePasswdFile) {
  std::optional<std::string> saved;
  if (const char* h = std::getenv("HOME")) saved = h;
  setenv("HOME", "/tmp/somewhere", 1);
  EXPECT_EQ(HomeDirectory(), "/tmp/somewhere");
  setenv("HOME", "", 1);
  EXPECT_EQ(HomeDirectory(), HomeFromPasswd(*util::ReadFile("/etc/passwd"), getuid()));
  if (saved) {
    setenv("HOME", saved->c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
}  // namespace tarvex::kube
