#include "cmd/registry/registry.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cncf/registry/client.h"
#include "registry/docker_registry.h"
#include "support/run_command.h"
#include "transport/testsupport/loopback_server.h"

namespace tarvex::cmd::registry {
namespace {

using tarvex::testing::DockerRegistry;

// Hands out a registry client (or the error of one that could not be
// built); every other client is a mistake here.
class RegistryFactory : public factory::Factory {
 public:
  util::Result<std::shared_ptr<argo::Interface>> ArgoClient() override {
    ADD_FAILURE() << "the registry commands ask only for the registry client";
    return util::Error::New("unexpected");
  }
  util::Result<std::shared_ptr<backup::Interface>> BackupClient(const std::vector<backup::Option>&) override {
    ADD_FAILURE() << "the registry commands ask only for the registry client";
    return util::Error::New("unexpected");
  }
  util::Result<std::shared_ptr<kube::Interface>> KubeClient() override {
    ADD_FAILURE() << "the registry commands ask only for the registry client";
    return util::Error::New("unexpected");
  }
  util::Result<std::shared_ptr<cncf::longhorn::Interface>> LonghornClient() override {
    ADD_FAILURE() << "the registry commands ask only for the registry client";
    return util::Error::New("unexpected");
  }
  util::Result<std::shared_ptr<cncf::registry::OCIClient>> RegistryClient() override {
    ++asked;
    if (client) return client;
    return util::Error::New(
        "cannot load registry client: could not get credentials for docker registry: failed to get docker "
        "registry credentials: secrets \"docker-registry-credentials\" not found");
  }
  std::shared_ptr<cncf::registry::OCIClient> client;
  int asked = 0;
};

using Outcome = tarvex::testing::CommandRun;

class RegistryCommandTest : public ::testing::Test {
 protected:
  void StartRegistry() {
    registry_ = std::make_unique<DockerRegistry>();
    auto started = registry_->Start();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cncf::registry::ClientOptions o = cncf::registry::DefaultClientOptions();
    o.Transport.UseEnvironmentProxy = false;
    factory_.client = cncf::registry::NewClientForCredentials(
        registry_->Address(), registry_->Options().username, registry_->Options().password, o);
  }
  void Push(const std::string& repo, const std::string& tag) {
    auto pushed = registry_->PushImage(repo, tag, repo + ":" + tag);
    ASSERT_TRUE(pushed.ok()) << pushed.error().Message();
  }
  std::string Manifest(const std::string& json) { return dir_.Write("images.json", json); }
  Outcome Execute(const cli::Args& args) {
    return tarvex::testing::RunCommand(NewRegistryCommand, factory_, args);
  }

  tarvex::testing::TempDir dir_;
  RegistryFactory factory_;
  std::unique_ptr<DockerRegistry> registry_;
};

TEST_F(RegistryCommandTest, GroupAlonePrintsItsHelp) {
  Outcome r = Execute({"registry"});
  ASSERT_TRUE(r.status.ok());
  // Help lists the commands by name, as kubectl's does.
  EXPECT_NE(r.out.find("Manage the docker registry server\n\nUsage:\n  tarvexctl registry [command]\n\n"
                       "Available Commands:\n"
                       "  cleanup     Remove unused images from docker registry after upgrade\n"
                       "  list-tags   List tags\n"
                       "  validate    Validate docker registry\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(factory_.asked, 0);
}

TEST_F(RegistryCommandTest, ParserRefusesBadOutputAndMissingManifest) {
  struct Case {
    cli::Args args;
    std::string error;
  } cases[] = {
      {{"registry", "list-tags", "-o", "xml"},
       "invalid argument \"xml\" for \"-o, --output\" flag: output needs to be one of [json,yaml,table]"},
      {{"registry", "list-tags", "--output", "JSON"},
       "invalid argument \"JSON\" for \"-o, --output\" flag: output needs to be one of [json,yaml,table]"},
      {{"registry", "validate"}, "required flag(s) \"manifest\" not set"},
      {{"registry", "cleanup", "--dry-run"}, "required flag(s) \"manifest\" not set"},
      {{"registry", "list-tags", "extra"}, "unknown command \"extra\" for \"tarvexctl registry list-tags\""},
  };
  for (const Case& c : cases) {
    Outcome r = Execute(c.args);
    ASSERT_FALSE(r.status.ok()) << c.error;
    EXPECT_EQ(r.status.error().Message(), c.error);
  }
  EXPECT_EQ(factory_.asked, 0);
}

TEST_F(RegistryCommandTest, NoRegistryClientStopsEveryCommand) {
  std::string path = Manifest(R"({"core":["app:1"]})");
  for (const cli::Args& args :
       {cli::Args{"registry", "list-tags"}, cli::Args{"registry", "validate", "--manifest", path},
        cli::Args{"registry", "cleanup", "--manifest", path, "--dry-run"}}) {
    Outcome r = Execute(args);
    ASSERT_FALSE(r.status.ok()) << args[1];
    EXPECT_EQ(
        r.status.error().Message(),
        "could not get registry client: cannot load registry client: could not get credentials for docker "
        "registry: failed to get docker registry credentials: secrets \"docker-registry-credentials\" not "
        "found");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(RegistryCommandTest, ListTagsPrintsTableJsonAndYaml) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("app", "1.0");
  Push("team/web-ui", "2.3.1");
  Push("untagged", "gone");
  ASSERT_TRUE(factory_.client->DeleteTag("untagged:gone").ok());
  const std::string reg = registry_->Address();

  Outcome table = Execute({"registry", "list-tags"});
  ASSERT_TRUE(table.status.ok()) << table.status.error().Message();
  EXPECT_EQ(table.out,
            "REPOSITORY   TAG\n"
            "app          1.0\n"
            "team/web-ui  2.3.1\n");
  Outcome bare = Execute({"registry", "list-tags", "--no-headers"});
  EXPECT_EQ(bare.out,
            "app          1.0\n"
            "team/web-ui  2.3.1\n");

  const std::string json = "{\n    \"registry\": \"" + reg +
                           "\",\n"
                           "    \"repositories\": [\n"
                           "        {\n"
                           "            \"name\": \"app\",\n"
                           "            \"tags\": [\n"
                           "                \"1.0\"\n"
                           "            ]\n"
                           "        },\n"
                           "        {\n"
                           "            \"name\": \"team/web-ui\",\n"
                           "            \"tags\": [\n"
                           "                \"2.3.1\"\n"
                           "            ]\n"
                           "        },\n"
                           "        {\n"
                           "            \"name\": \"untagged\"\n"
                           "        }\n"
                           "    ]\n"
                           "}\n";
  EXPECT_EQ(Execute({"registry", "list-tags", "-o", "json"}).out, json);
  EXPECT_EQ(Execute({"registry", "list-tags", "--no-headers", "-o", "json"}).out, json);

  EXPECT_EQ(Execute({"registry", "list-tags", "-o", "yaml"}).out, "registry: " + reg +
                                                                      "\n"
                                                                      "repositories:\n"
                                                                      "  - name: app\n"
                                                                      "    tags:\n"
                                                                      "      - \"1.0\"\n"
                                                                      "  - name: team/web-ui\n"
                                                                      "    tags:\n"
                                                                      "      - \"2.3.1\"\n"
                                                                      "  - name: untagged\n");
}

TEST_F(RegistryCommandTest, EmptyRegistryPrintsOnlyWhatItHas) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  EXPECT_EQ(Execute({"registry", "list-tags"}).out, "REPOSITORY  TAG\n");
  EXPECT_EQ(Execute({"registry", "list-tags", "-o", "json"}).out,
            "{\n    \"registry\": \"" + registry_->Address() + "\"\n}\n");
}

TEST_F(RegistryCommandTest, ValidateAnswersYesOrNoAndFailsOnNo) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("repo", "1.1");
  Push("repo", "1.2");
  Push("other", "9");
  struct Case {
    const char* manifest;
    bool yes;
  } cases[] = {
      {R"({"core":["repo:1.2"],"ondemand":5})", true},
      {R"({"core":[],"extra":[]})", true},
      {R"({})", true},
      // Only the images outside "ondemand" must be there.
      {R"({"core":["repo:1.2", 7, null],"ondemand":["missing:1"]})", true},
      {R"({"core":["repo:1.2","repo:1.3"]})", false},
      // No tag means latest, which the registry does not hold.
      {R"({"core":["repo"]})", false},
      // The registry's own tags carry no host.
      {R"({"core":["localhost:5000/repo:1.2"]})", false},
  };
  for (const Case& c : cases) {
    Outcome r = Execute({"registry", "validate", "--manifest", Manifest(c.manifest)});
    EXPECT_EQ(r.out, c.yes ? "yes\n" : "no\n") << c.manifest;
    if (c.yes) {
      EXPECT_TRUE(r.status.ok()) << c.manifest << ": " << r.status.error().Message();
    } else {
      ASSERT_FALSE(r.status.ok()) << c.manifest;
      EXPECT_EQ(r.status.error().Message(), "validation failed");
    }
  }
}

TEST_F(RegistryCommandTest, ManifestProblemsStopBeforeTheRegistryIsRead) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("repo", "1");
  std::string missing = dir_.path() + "/nowhere.json";
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {missing,
       "did not find manifest path " + missing + ": stat " + missing + ": no such file or directory"},
      {dir_.path(), "path needs to be a file, cannot load manifest from directory " + dir_.path()},
      {Manifest(R"({"core":"repo:1"})"),
       "could not load manifest at " + dir_.path() + "/images.json:expected type list: \"core\""},
  };
  for (const Case& c : cases) {
    for (const char* command : {"validate", "cleanup"}) {
      Outcome r = Execute({"registry", command, "--manifest", c.path});
      ASSERT_FALSE(r.status.ok()) << command;
      EXPECT_EQ(r.status.error().Message(), c.error) << command;
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST_F(RegistryCommandTest, CleanupDryRunListsAndLeavesEverything) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("repo", "1.1");
  Push("repo", "1.2");
  Push("other", "9");
  Outcome r =
      Execute({"registry", "cleanup", "--dry-run", "--manifest", Manifest(R"({"core":["repo:1.2"]})")});
  ASSERT_TRUE(r.status.ok()) << r.status.error().Message();
  EXPECT_EQ(r.out, "repo:1.1 deleted (dry run)\n");
  EXPECT_EQ(*registry_->Tags("repo"), (std::vector<std::string>{"1.1", "1.2"}));
}

TEST_F(RegistryCommandTest, CleanupSelectingATagTwiceReportsTheSecondAttemptAndFails) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  for (const char* tag : {"a", "b", "c"}) Push("repo", tag);
  Push("other", "9");
  Outcome r = Execute({"registry", "cleanup", "--manifest", Manifest(R"({"core":["repo:a","repo:b"]})")});
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.status.error().Message(), "failed to delete tags");
  EXPECT_EQ(r.out, "repo:c deleted\nfailed to delete repo:c: digest for tag repo:c: GET http://" +
                       registry_->Address() +
                       "/v2/repo/manifests/c: MANIFEST_UNKNOWN: manifest unknown; {\"Tag\":\"c\"}\n");
  EXPECT_EQ(*registry_->Tags("repo"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*registry_->Tags("other"), (std::vector<std::string>{"9"}));
}

TEST_F(RegistryCommandTest, CleanupWithNothingToDeletePrintsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("repo", "1");
  for (const char* manifest : {R"({})", R"({"core":["repo:1"]})", R"({"core":["localhost:5000/repo:9"]})"}) {
    Outcome r = Execute({"registry", "cleanup", "--manifest", Manifest(manifest)});
    EXPECT_TRUE(r.status.ok()) << manifest;
    EXPECT_EQ(r.out, "") << manifest;
  }
  EXPECT_EQ(*registry_->Tags("repo"), (std::vector<std::string>{"1"}));
}

// A registry client that holds whatever tags a test gives it, as a hostile
// registry's answers could make them if the client let them through.
class MemoryRegistry : public cncf::registry::OCIClient {
 public:
  explicit MemoryRegistry(cncf::registry::TagListOutput tags) : tags_(std::move(tags)) {}
  util::Status DeleteTag(const std::string&) override {
    ADD_FAILURE() << "a dry run deletes nothing";
    return util::Ok();
  }
  util::Result<cncf::registry::TagListOutput> GetTags() override { return tags_; }

 private:
  cncf::registry::TagListOutput tags_;
};

TEST_F(RegistryCommandTest, TagsThatWouldSteerTheTerminalPrintEscapedInTablesAndLines) {
  const std::string title = "1.0\x1b]0;PWNED\a\x1b[2J";
  const std::string forged = "2.0\nlib\tFAKE";
  factory_.client = std::make_shared<MemoryRegistry>(
      cncf::registry::TagListOutput{"r:5000", {{"lib", {title, forged}}, {"app\x1b[31m", {"1"}}}});
  Outcome table = Execute({"registry", "list-tags"});
  ASSERT_TRUE(table.status.ok()) << table.status.error().Message();
  EXPECT_EQ(table.out,
            "REPOSITORY   TAG\n"
            "lib          1.0\\x1b]0;PWNED\\a\\x1b[2J\n"
            "lib          2.0\\nlib\\tFAKE\n"
            "app\\x1b[31m  1\n");
  Outcome dry =
      Execute({"registry", "cleanup", "--dry-run", "--manifest", Manifest(R"({"core":["lib:3"]})")});
  ASSERT_TRUE(dry.status.ok()) << dry.status.error().Message();
  EXPECT_EQ(dry.out,
            "lib:1.0\\x1b]0;PWNED\\a\\x1b[2J deleted (dry run)\n"
            "lib:2.0\\nlib\\tFAKE deleted (dry run)\n");
  // JSON and YAML keep the data, escaped by their own rules.
  Outcome json = Execute({"registry", "list-tags", "-o", "json"});
  ASSERT_TRUE(json.status.ok());
  EXPECT_NE(json.out.find(R"("1.0\u001b]0;PWNED\u0007\u001b[2J")"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("2.0\nlib\tFAKE")"), std::string::npos) << json.out;
  Outcome yaml = Execute({"registry", "list-tags", "-o", "yaml"});
  ASSERT_TRUE(yaml.status.ok());
  EXPECT_EQ(yaml.out.find('\x1b'), std::string::npos) << yaml.out;
}

// The registry's text in a refused deletion stays on the failure's line.
TEST_F(RegistryCommandTest, ARefusedDeletionsTextCannotForgeALine) {
  const std::string digest = "sha256:" + std::string(64, 'd');
  transport::testsupport::ServerOptions plain;
  plain.tls = false;
  transport::testsupport::LoopbackServer server(plain, [&](const transport::testsupport::RawRequest& r) {
    using transport::testsupport::MakeResponse;
    if (r.target == "/v2/") return MakeResponse(200, "{}");
    if (r.target == "/v2/_catalog") return MakeResponse(200, R"({"repositories":["app"]})");
    if (r.target == "/v2/app/tags/list") return MakeResponse(200, R"({"tags":["1","2"]})");
    if (r.method == "HEAD")
      return MakeResponse(200, "", "application/json", {{"Docker-Content-Digest", digest}});
    return MakeResponse(403,
                        R"({"errors":[{"code":"DENIED","message":"\u001b]0;PWNED\u0007\napp:2 deleted"}]})");
  });
  ASSERT_TRUE(server.Start().ok());
  std::string address = "127.0.0.1:" + std::to_string(server.Port());
  cncf::registry::ClientOptions o = cncf::registry::DefaultClientOptions();
  o.Transport.UseEnvironmentProxy = false;
  factory_.client = cncf::registry::NewClientForCredentials(address, "", "", o);
  Outcome r = Execute({"registry", "cleanup", "--manifest", Manifest(R"({"core":["app:2"]})")});
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.out, "failed to delete app:1: failed to delete digest " + digest + ": DELETE http://" +
                       address + "/v2/app/manifests/" + digest +
                       ": DENIED: \\x1b]0;PWNED\\a\\napp:2 deleted\n");
}

}  // namespace
}  // namespace tarvex::cmd::registry
