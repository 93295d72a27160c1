// The release binary is one file an operator can copy: only the C library's
// own objects are loaded at run time, and not its maths library, whose loading
// would cost every command a noticeable part of its start-up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/run_binary.h"

namespace tarvex {
namespace {

TEST(StaticLinkTest, OnlyTheCLibraryIsLinkedDynamically) {
  const char* is_static = std::getenv("TARVEX_STATIC");
  if (is_static == nullptr || std::string(is_static) != "ON") GTEST_SKIP() << "not a static build";
  auto r = testing::Run("/usr/bin/ldd", {testing::TarvexBinary()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  const char* allowed[] = {"linux-vdso.so", "libc.so", "ld-linux"};
  while (std::getline(lines, line)) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || line.find(a) != std::string::npos;
    EXPECT_TRUE(ok) << "unexpected shared object: " << line;
  }
}

}  // namespace
}  // namespace tarvex
