#include "cmd/sso/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "cmd/sso/test_support.h"

namespace tarvex::cmd::sso {
namespace {

using testing::Mode;
using testing::ReadAll;
using testing::TempDir;
using testing::Tree;

TEST(OutputFileTest, CreatesDirectoriesAndOwnerOnlyFiles) {
  TempDir dir;
  std::string path = (dir.path() / "a" / "b" / "c").string();
  outputFile file{std::make_shared<argocdRBAC>("p, x\n"), "policy.csv", path};
  // Even a permissive umask must not make the file readable by others.
  mode_t old = ::umask(0);
  auto status = file.marshalWrite();
  ::umask(old);
  ASSERT_TRUE(status.ok()) << status.error().Message();
  EXPECT_EQ(ReadAll(dir.path() / "a/b/c/policy.csv"), "p, x\n");
  EXPECT_EQ(Mode(dir.path() / "a/b/c/policy.csv"), 0600u);
  EXPECT_EQ(Mode(dir.path() / "a/b"), 0777u);

  // A second write truncates, and narrows a file that others could read.
  ::chmod((dir.path() / "a/b/c/policy.csv").c_str(), 0644);
  outputFile shorter{std::make_shared<argocdRBAC>(""), "policy.csv", path};
  ASSERT_TRUE(shorter.marshalWrite().ok());
  EXPECT_EQ(ReadAll(dir.path() / "a/b/c/policy.csv"), "");
  EXPECT_EQ(Mode(dir.path() / "a/b/c/policy.csv"), 0600u);
}

TEST(OutputFileTest, ReportsADirectoryThatCannotBeMade) {
  TempDir dir;
  dir.Write("blocker", "not a directory");
  std::string blocked = (dir.path() / "blocker" / "sub").string();
  outputFile file{std::make_shared<argocdRBAC>("x"), "policy.csv", blocked};
  auto status = file.marshalWrite();
  ASSERT_FALSE(status.ok());
  std::string b = (dir.path() / "blocker").string();
  EXPECT_EQ(status.error().Message(), "failed to ensure path " + blocked +
                                          " for policy.csv: failed to create path " + blocked + ": mkdir " +
                                          b + ": not a directory");
}

TEST(OutputFileTest, ReportsAFileThatCannotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only directory";
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "ro");
  ::chmod((dir.path() / "ro").c_str(), 0500);
  outputFile denied{std::make_shared<argocdRBAC>("x"), "policy.csv", (dir.path() / "ro").string()};
  auto status = denied.marshalWrite();
  ASSERT_FALSE(status.ok());
  std::string full = (dir.path() / "ro" / "policy.csv").string();
  EXPECT_EQ(status.error().Message(),
            "failed to write file " + full + ": open " + full + ": permission denied");
}

TEST(OutputFileTest, ALinkToADeviceIsReplacedAndTheDeviceKeepsItsMode) {
  TempDir dir;
  std::string device = (dir.path() / "null").string();
  // A node of our own for /dev/null's device, so no shared file is at stake.
  if (::mknod(device.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device";
  std::filesystem::create_directories(dir.path() / "out");
  std::filesystem::create_symlink(device, dir.path() / "out" / "policy.csv");
  outputFile file{std::make_shared<argocdRBAC>("p, x\n"), "policy.csv", (dir.path() / "out").string()};
  auto status = file.marshalWrite();
  ASSERT_TRUE(status.ok()) << status.error().Message();
  struct stat st {};
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "out" / "policy.csv"));
  EXPECT_EQ(ReadAll(dir.path() / "out" / "policy.csv"), "p, x\n");
}

TEST(OutputFileTest, AFullDiskOnALaterFileLeavesEveryDestinationAsItWas) {
  TempDir dir;
  std::string out = (dir.path() / "out").string();
  dir.Write("out/a.yaml", "old a\n");
  dir.Write("out/b.yaml", "old b\n");
  int writes = 0;
  {
    pendingFiles pending([&writes](int fd, const void* data, size_t size) -> ssize_t {
      if (++writes == 2) {
        errno = ENOSPC;
        return -1;
      }
      return ::write(fd, data, size);
    });
    outputFile a{std::make_shared<argocdRBAC>("new a\n"), "a.yaml", out};
    outputFile b{std::make_shared<argocdRBAC>("new b\n"), "b.yaml", out};
    ASSERT_TRUE(a.stage(pending).ok());
    auto status = b.stage(pending);
    ASSERT_FALSE(status.ok());
    std::string full = out + "/b.yaml";
    EXPECT_EQ(status.error().Message(),
              "failed to write file " + full + ": write " + full + ": no space left on device");
    EXPECT_EQ(ReadAll(dir.path() / "out/a.yaml"), "old a\n");
  }
  // Nothing was committed: the staged files went with `pending`.
  EXPECT_EQ(ReadAll(dir.path() / "out/a.yaml"), "old a\n");
  EXPECT_EQ(ReadAll(dir.path() / "out/b.yaml"), "old b\n");
  EXPECT_EQ(Tree(dir.path() / "out"), (std::vector<std::string>{"a.yaml", "b.yaml"}));
}

TEST(OutputFileTest, MarshalSortsKeysAndWritesEmptyValues) {
  Kustomization k;
  k.Namespace = "dex";
  k.Resources = {"../ha"};
  k.ConfigMapGenerator = {{"dex", "create", {"config/config.yaml"}}};
  auto yaml = kustomization(k).bytes();
  ASSERT_TRUE(yaml.ok());
  EXPECT_EQ(*yaml,
            "configMapGenerator:\n"
            "- behavior: create\n"
            "  files:\n"
            "  - config/config.yaml\n"
            "  name: dex\n"
            "namespace: dex\n"
            "resources:\n"
            "- ../ha\n");
}

TEST(OutputFileTest, EnsurePathAcceptsExistingDirectories) {
  TempDir dir;
  EXPECT_TRUE(ensurePath(dir.path().string()).ok());
  EXPECT_TRUE(ensurePath((dir.path() / "x/./y").string()).ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "x/y"));
}

}  // namespace
}  // namespace tarvex::cmd::sso
