// The release binary is one file an operator can copy, linked statically
// with the C library too: no dynamic loader runs before a command (it cost a
// short command more than its own work) and no shared object is loaded.

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tarvex {
namespace {

TEST(StaticLinkTest, NoDynamicLoaderAndNoSharedObject) {
  const char* is_static = std::getenv("TARVEX_STATIC");
  if (is_static == nullptr || std::string(is_static) != "ON") GTEST_SKIP() << "not a static build";
  std::ifstream in(testing::TarvexBinary(), std::ios::binary);
  ASSERT_TRUE(in) << testing::TarvexBinary();
  Elf64_Ehdr header{};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(&header), sizeof(header)));
  ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
  ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  ASSERT_EQ(header.e_phentsize, sizeof(Elf64_Phdr));
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  in.seekg(static_cast<std::streamoff>(header.e_phoff));
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(segments.data()),
                      static_cast<std::streamsize>(segments.size() * sizeof(Elf64_Phdr))));
  for (const auto& segment : segments) {
    EXPECT_NE(segment.p_type, PT_INTERP) << "the binary names a dynamic loader";
    EXPECT_NE(segment.p_type, PT_DYNAMIC) << "the binary has a dynamic section";
  }
  // The C library's own verdict agrees.
  auto r = testing::Run("/usr/bin/ldd", {testing::TarvexBinary()});
  EXPECT_NE(r.status, 0) << r.out;
}

}  // namespace
}  // namespace tarvex
