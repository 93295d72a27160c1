#include "cmd/sso/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "cmd/sso/test_support.h"

namespace tarvex::cmd::sso {
namespace {

using testing::Mode;
using testing::ReadAll;
using testing::TempDir;
using testing::Tree;

TEST(OutputFileTest, CreatesDirectoriesAndOwnerOnlyFiles) {
  TempDir dir;
  std::string path = dir.Path("a/b/c");
  outputFile file{std::make_shared<argocdRBAC>("p, x\n"), "policy.csv", path};
  // Even a permissive umask must not make the file readable by others.
  mode_t old = ::umask(0);
  auto status = file.marshalWrite();
  ::umask(old);
  ASSERT_TRUE(status.ok()) << status.error().Message();
  EXPECT_EQ(ReadAll(dir.Path("a/b/c/policy.csv")), "p, x\n");
  EXPECT_EQ(Mode(dir.Path("a/b/c/policy.csv")), 0600u);
  EXPECT_EQ(Mode(dir.Path("a/b")), 0777u);

  // A second write truncates, and narrows a file that others could read.
  ::chmod(dir.Path("a/b/c/policy.csv").c_str(), 0644);
  outputFile shorter{std::make_shared<argocdRBAC>(""), "policy.csv", path};
  ASSERT_TRUE(shorter.marshalWrite().ok());
  EXPECT_EQ(ReadAll(dir.Path("a/b/c/policy.csv")), "");
  EXPECT_EQ(Mode(dir.Path("a/b/c/policy.csv")), 0600u);
}

TEST(OutputFileTest, ReportsADirectoryThatCannotBeMade) {
  TempDir dir;
  dir.Write("blocker", "not a directory");
  std::string blocked = dir.Path("blocker/sub");
  outputFile file{std::make_shared<argocdRBAC>("x"), "policy.csv", blocked};
  auto status = file.marshalWrite();
  ASSERT_FALSE(status.ok());
  std::string b = dir.Path("blocker");
  EXPECT_EQ(status.error().Message(), "failed to ensure path " + blocked +
                                          " for policy.csv: failed to create path " + blocked + ": mkdir " +
                                          b + ": not a directory");
}

TEST(OutputFileTest, ReportsAFileThatCannotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only directory";
  TempDir dir;
  std::filesystem::create_directories(dir.Path("ro"));
  ::chmod(dir.Path("ro").c_str(), 0500);
  outputFile denied{std::make_shared<argocdRBAC>("x"), "policy.csv", dir.Path("ro")};
  auto status = denied.marshalWrite();
  ASSERT_FALSE(status.ok());
  std::string full = dir.Path("ro/policy.csv");
  EXPECT_EQ(status.error().Message(),
            "failed to write file " + full + ": open " + full + ": permission denied");
}

TEST(OutputFileTest, ALinkToADeviceIsReplacedAndTheDeviceKeepsItsMode) {
  TempDir dir;
  std::string device = dir.Path("null");
  // A node of our own for /dev/null's device, so no shared file is at stake.
  if (::mknod(device.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device";
  std::filesystem::create_directories(dir.Path("out"));
  std::filesystem::create_symlink(device, dir.Path("out/policy.csv"));
  outputFile file{std::make_shared<argocdRBAC>("p, x\n"), "policy.csv", dir.Path("out")};
  auto status = file.marshalWrite();
  ASSERT_TRUE(status.ok()) << status.error().Message();
  struct stat st {};
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_FALSE(std::filesystem::is_symlink(dir.Path("out/policy.csv")));
  EXPECT_EQ(ReadAll(dir.Path("out/policy.csv")), "p, x\n");
}

TEST(OutputFileTest, AFullDiskOnALaterFileLeavesEveryDestinationAsItWas) {
  TempDir dir;
  std::string out = dir.Path("out");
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
    EXPECT_EQ(ReadAll(dir.Path("out/a.yaml")), "old a\n");
  }
  // Nothing was committed: the staged files went with `pending`.
  EXPECT_EQ(ReadAll(dir.Path("out/a.yaml")), "old a\n");
  EXPECT_EQ(ReadAll(dir.Path("out/b.yaml")), "old b\n");
  EXPECT_EQ(Tree(dir.Path("out")), (std::vector<std::string>{"a.yaml", "b.yaml"}));
}

TEST(OutputFileTest, ARenameThatFailsLatePutsBackTheFilesAlreadyReplaced) {
  TempDir dir;
  std::string out = dir.Path("out");
  dir.Write("out/a.yaml", "old a\n");
  dir.Write("victim", "victim\n");
  std::filesystem::create_symlink(dir.Path("victim"), dir.Path("out/link.yaml"));
  std::string failed;
  {
    pendingFiles pending;
    outputFile a{std::make_shared<argocdRBAC>("new a\n"), "a.yaml", out};
    outputFile fresh{std::make_shared<argocdRBAC>("new\n"), "fresh.yaml", out};
    outputFile link{std::make_shared<argocdRBAC>("new link\n"), "link.yaml", out};
    outputFile last{std::make_shared<argocdRBAC>("new last\n"), "last.yaml", out};
    for (const auto* f : {&a, &fresh, &link, &last}) ASSERT_TRUE(f->stage(pending).ok());
    // Something the last file cannot be renamed over appears only now, as a
    // file mounted at the destination would refuse the rename.
    dir.Write("out/last.yaml/inside", "x");
    auto status = pending.commit(&failed);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(failed, out + "/last.yaml");
    EXPECT_EQ(status.error().Message().rfind("failed to write file " + out + "/last.yaml: rename ", 0), 0u)
        << status.error().Message();
  }
  EXPECT_EQ(ReadAll(dir.Path("out/a.yaml")), "old a\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("out/link.yaml")));
  EXPECT_EQ(ReadAll(dir.Path("victim")), "victim\n");
  // The new file is gone again, and no temporary or kept copy stays behind.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(out)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.yaml", "last.yaml", "link.yaml"}));
}

TEST(OutputFileTest, ACommitLeavesNoKeptCopiesBehind) {
  TempDir dir;
  std::string out = dir.Path("out");
  dir.Write("out/a.yaml", "old a\n");
  pendingFiles pending;
  outputFile a{std::make_shared<argocdRBAC>("new a\n"), "a.yaml", out};
  outputFile b{std::make_shared<argocdRBAC>("new b\n"), "b.yaml", out};
  ASSERT_TRUE(a.stage(pending).ok());
  ASSERT_TRUE(b.stage(pending).ok());
  std::string failed;
  ASSERT_TRUE(pending.commit(&failed).ok());
  EXPECT_EQ(ReadAll(dir.Path("out/a.yaml")), "new a\n");
  EXPECT_EQ(ReadAll(dir.Path("out/b.yaml")), "new b\n");
  EXPECT_EQ(Tree(out), (std::vector<std::string>{"a.yaml", "b.yaml"}));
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
  EXPECT_TRUE(ensurePath(dir.path()).ok());
  EXPECT_TRUE(ensurePath(dir.Path("x/./y")).ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("x/y")));
}

}  // namespace
}  // namespace tarvex::cmd::sso
