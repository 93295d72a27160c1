// Every file an operator names on the command line is read the same way: a
// directory or an endless file (/dev/zero) ends in one "Error:" line that
// names the file and the system's reason, never in an empty read or an
// exhausted memory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "support/run_binary.h"

namespace tarvex {
namespace {

using testing::RunTarvex;

TEST(InputFilesTest, ADirectoryOrAnEndlessFileIsRefusedNamingTheFile) {
  testing::TempDir dir;
  std::string config = testing::SourcePath("examples/cluster_config.json");
  std::string connector =
      dir.Write("connector.yaml", "type: ldap\nid: ldap\nname: LDAP\nconfig:\n  host: ldap:636\n");
  std::vector<std::string> overlays = {"sso",
                                       "generate-overlays",
                                       "--dex-url",
                                       "https://dex.example",
                                       "--argocd-url",
                                       "https://argo.example",
                                       "--kustomize-root",
                                       dir.path() + "/k",
                                       "--argocd-base",
                                       "a",
                                       "--dex-base",
                                       "d"};
  struct Case {
    std::vector<std::string> args;  // the file goes last
    std::string prefix;             // of the error line, before the reason
    std::map<std::string, std::optional<std::string>> env;
  };
  auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  for (const std::string& file : {dir.path(), std::string("/dev/zero")}) {
    std::string reason = file == "/dev/zero" ? "read /dev/zero: file is larger than 64 MiB"
                                             : "read " + file + ": is a directory";
    std::vector<Case> cases = {
        {{"manifest", "render", file},
         "cannot load config from path " + file + ": failed to load from file " + file +
             ": failed to read from file " + file + ": ",
         {}},
        {{"manifest", "render", config, "--dependencies", file},
         "cannot load dependency graph: failed to load from file " + file + ": failed to read from file " +
             file + ": ",
         {}},
        {{"health", "check", "--kubeconfig", file},
         "failed to create kube client: cannot load kubernetes client: error loading config file \"" + file +
             "\": ",
         {}},
        {{"health", "check"},
         "failed to create kube client: cannot load kubernetes client: error loading config file \"" + file +
             "\": ",
         {{"KUBECONFIG", file}}},
        {with(overlays, {"--connector-file", file}),
         "failed to create connector: failed to read from file " + file + ": ",
         {}},
        {with(overlays, {"--connector-file", connector, "--rbac-file", file}),
         "failed to read the RBAC file " + file + ": ",
         {}},
    };
    for (const Case& c : cases) {
      testing::RunOptions options;
      options.env = c.env;
      auto r = RunTarvex(c.args, options);
      std::string label = ::testing::PrintToString(c.args);
      EXPECT_EQ(r.status, 1) << label;
      EXPECT_EQ(r.err, "Error: " + c.prefix + reason + "\n") << label;
    }
  }
}

}  // namespace
}  // namespace tarvex
