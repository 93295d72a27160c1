#include "cmd/util/write_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

namespace tarvex::cmd {
namespace {

TEST(WriteOutputTest, WritesTheTextOrNamesWhyNot) {
  std::ostringstream out;
  ASSERT_TRUE(WriteOutput(out, "one\ntwo\n").ok());
  EXPECT_EQ(out.str(), "one\ntwo\n");

  // A stream that fails without a system call behind it: the reason is not
  // whatever an earlier call left in errno.
  struct RefusingBuffer : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
  } refusing;
  std::ostream broken(&refusing);
  errno = ENOENT;
  util::Status s = WriteOutput(broken, "text");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "write /dev/stdout: input/output error");
  EXPECT_TRUE(broken.good()) << "the stream is usable again for what follows";
}

}  // namespace
}  // namespace tarvex::cmd
