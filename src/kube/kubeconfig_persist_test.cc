#include "kube/kubeconfig_persist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvex::kube {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("persist_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(PersistTest, WritesTheUsersProviderConfigAndNothingElse) {
  fs::path file = dir_ / "config";
  std::ofstream(file) << "users:\n- name: a\n  user: {token: \"123\"}\n- name: dev\n  user: null\n";
  ASSERT_TRUE(
      PersistAuthProviderConfig(file.string(), "dev", {{"id-token", "yes"}, {"client-id", "c"}}).ok());
  EXPECT_EQ(Read(file),
            "users:\n"
            "- name: a\n"
            "  user:\n"
            "    token: \"123\"\n"
            "- name: dev\n"
            "  user:\n"
            "    auth-provider:\n"
            "      config:\n"
            "        client-id: c\n"
            "        id-token: \"yes\"\n");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PersistTest, AFailureLeavesTheFileAsItWas) {
  fs::path file = dir_ / "config";
  const std::string original = "users:\n- name: dev\n  user: {auth-provider: {name: oidc}}\n";
  std::ofstream(file) << original;

  auto missing = PersistAuthProviderConfig(file.string(), "nobody", {{"id-token", "t"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(), "user \"nobody\" is not in " + file.string());

  if (geteuid() != 0) {  // root writes anywhere
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    auto locked = PersistAuthProviderConfig(file.string(), "dev", {{"id-token", "t"}});
    fs::permissions(dir_, fs::perms::owner_all);
    ASSERT_FALSE(locked.ok());
    EXPECT_NE(locked.error().Message().find("permission denied"), std::string::npos)
        << locked.error().Message();
  }
  EXPECT_EQ(Read(file), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tarvex::kube
