#include "cmd/registry/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cmd/registry/cleanup.h"
#include "cncf/registry/client.h"
#include "cncf/registry/image_manifest.h"
#include "cncf/registry/tag_selection.h"
#include "registry/docker_registry.h"
#include "support/fake_factory.h"
#include "support/loopback_server.h"
#include "support/run_command.h"

namespace tarvex::cmd::registry {
namespace {

using tarvex::testing::DockerRegistry;

// Hands out the registry client a test sets, else the error of one that
// could not be built; any other client is a test failure.
class RegistryFactory : public tarvex::testing::FakeFactory {
 public:
  RegistryFactory() : FakeFactory("the registry commands") {
    registry.Fail(
        "cannot load registry client: could not get credentials for docker registry: failed to get docker "
        "registry credentials: secrets \"docker-registry-credentials\" not found");
  }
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
    UseClient(cncf::registry::NewClientForCredentials(registry_->Address(), registry_->Options().username,
                                                      registry_->Options().password, o));
  }
  void Push(const std::string& repo, const std::string& tag) {
    auto pushed = registry_->PushImage(repo, tag, repo + ":" + tag);
    ASSERT_TRUE(pushed.ok()) << pushed.error().Message();
  }
  std::string Manifest(const std::string& json) { return dir_.Write("images.json", json); }
  // The tags of repo in the order the registry lists them, which is the
  // order of a selection and of a listing (and not sorted).
  std::vector<std::string> ListedTags(const std::string& repo) {
    auto tags = client_->GetTags();
    EXPECT_TRUE(tags.ok()) << tags.error().Message();
    if (tags.ok())
      for (const auto& r : tags->Repositories)
        if (r.Name == repo) return r.Tags;
    return {};
  }
  Outcome Execute(const cli::Args& args) {
    return tarvex::testing::RunCommand(NewRegistryCommand, factory_, args);
  }
  // Cleanup of the images the manifest at path keeps, with after_plan run
  // between the plan and the deletions, as another client's push would come.
  Outcome CleanupChangingTheRegistryAfterThePlan(const std::string& path, std::function<void()> after_plan) {
    std::istringstream in;
    std::ostringstream out, err;
    registryCleanupOptions o{{in, out, err},
                             factory_,
                             path,
                             false,
                             cncf::registry::LoadManifest,
                             cncf::registry::GetCleanupTagsList,
                             std::move(after_plan)};
    util::Status status = o.Run();
    return {status, out.str(), err.str()};
  }

  void UseClient(std::shared_ptr<cncf::registry::OCIClient> client) {
    client_ = client;
    factory_.registry.Set(std::move(client));
  }

  tarvex::testing::TempDir dir_;
  RegistryFactory factory_;
  std::shared_ptr<cncf::registry::OCIClient> client_;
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
  EXPECT_EQ(factory_.registry.asked, 0);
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
  EXPECT_EQ(factory_.registry.asked, 0);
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
  ASSERT_TRUE(client_->DeleteTag("untagged:gone").ok());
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
    // Said on the error stream, so that the output stays the list of deletions.
    EXPECT_EQ(r.err, "nothing to delete: every tag in the named repositories is in the manifest\n")
        << manifest;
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
  util::Result<cncf::registry::TagDeletion> DeleteTagIfAt(const std::string&, const std::string&) override {
    ADD_FAILURE() << "a dry run deletes nothing";
    return cncf::registry::TagDeletion{true, ""};
  }
  util::Result<cncf::registry::TagListOutput> GetTags() override { return tags_; }
  // Every tag its own image.
  util::Result<std::vector<cncf::registry::ManifestInfo>> GetManifests(
      const std::string& repository, const std::vector<std::string>& references,
      cncf::registry::ReadChildren) override {
    std::vector<cncf::registry::ManifestInfo> out;
    for (const auto& ref : references) {
      std::string id = std::to_string(std::hash<std::string>()(repository + ":" + ref));
      out.push_back({ref,
                     true,
                     "sha256:" + id + std::string(64 - id.size(), '0'),
                     "application/vnd.oci.image.manifest.v1+json",
                     {}});
    }
    return out;
  }

 private:
  cncf::registry::TagListOutput tags_;
};

TEST_F(RegistryCommandTest, TagsThatWouldSteerTheTerminalPrintEscapedInTablesAndLines) {
  const std::string title = "1.0\x1b]0;PWNED\a\x1b[2J";
  const std::string forged = "2.0\nlib\tFAKE";
  UseClient(std::make_shared<MemoryRegistry>(
      cncf::registry::TagListOutput{"r:5000", {{"lib", {title, forged}}, {"app\x1b[31m", {"1"}}}}));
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
  tarvex::testing::ServerOptions plain;
  plain.tls = false;
  tarvex::testing::LoopbackServer server(plain, [&](const tarvex::testing::RawRequest& r) {
    using tarvex::testing::MakeResponse;
    if (r.target == "/v2/") return MakeResponse(200, "{}");
    if (r.target == "/v2/_catalog") return MakeResponse(200, R"({"repositories":["app"]})");
    if (r.target == "/v2/app/tags/list") return MakeResponse(200, R"({"tags":["1","2"]})");
    // Each tag its own image; only app:1's is to go.
    if (r.method == "HEAD") {
      bool first = r.target == "/v2/app/manifests/1" || r.target == "/v2/app/manifests/" + digest;
      return MakeResponse(200, "", "application/vnd.oci.image.manifest.v1+json",
                          {{"Docker-Content-Digest", first ? digest : "sha256:" + std::string(64, 'e')}});
    }
    return MakeResponse(403,
                        R"({"errors":[{"code":"DENIED","message":"\u001b]0;PWNED\u0007\napp:2 deleted"}]})");
  });
  ASSERT_TRUE(server.Start().ok());
  std::string address = "127.0.0.1:" + std::to_string(server.Port());
  cncf::registry::ClientOptions o = cncf::registry::DefaultClientOptions();
  o.Transport.UseEnvironmentProxy = false;
  UseClient(cncf::registry::NewClientForCredentials(address, "", "", o));
  Outcome r = Execute({"registry", "cleanup", "--manifest", Manifest(R"({"core":["app:2"]})")});
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.out, "failed to delete app:1: failed to delete digest " + digest + ": DELETE http://" +
                       address + "/v2/app/manifests/" + digest +
                       ": DENIED: \\x1b]0;PWNED\\a\\napp:2 deleted\n");
}

TEST_F(RegistryCommandTest, CleanupKeepsTagsOnKeptImagesAndTheImagesOfKeptIndexes) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  // keep:latest is keep:1.2's image, dup:b dup:a's; idx:v1 is an index over
  // the images tagged v1-amd64 and v1-arm64. Only keep:1.0 is an image the
  // release no longer needs.
  auto keep = registry_->PushImage("keep", "1.2", "keep-1.2");
  ASSERT_TRUE(keep.ok()) << keep.error().Message();
  ASSERT_TRUE(registry_->TagManifest("keep", keep->digest, "latest").ok());
  Push("keep", "1.0");
  auto dup = registry_->PushImage("dup", "a", "dup-a");
  ASSERT_TRUE(dup.ok()) << dup.error().Message();
  ASSERT_TRUE(registry_->TagManifest("dup", dup->digest, "b").ok());
  ASSERT_TRUE(registry_->PushIndex("idx", "v1", "idx", "v1-").ok());
  std::string path = Manifest(R"({"release":["keep:1.2","dup:a","idx:v1"]})");
  std::string kept =
      "kept: keep:latest shares its image with keep:1.2\n"
      "kept: dup:b shares its image with dup:a\n";
  for (const auto& tag : ListedTags("idx"))
    if (tag != "v1") kept += "kept: idx:" + tag + " is an image of the index idx:v1\n";

  Outcome dry = Execute({"registry", "cleanup", "--dry-run", "--manifest", path});
  ASSERT_TRUE(dry.status.ok()) << dry.status.error().Message();
  EXPECT_EQ(dry.out, "keep:1.0 deleted (dry run)\n");
  EXPECT_EQ(dry.err, kept);

  Outcome real = Execute({"registry", "cleanup", "--manifest", path});
  ASSERT_TRUE(real.status.ok()) << real.status.error().Message();
  EXPECT_EQ(real.out, "keep:1.0 deleted\n");
  EXPECT_EQ(real.err, kept);
  EXPECT_EQ(*registry_->Tags("keep"), (std::vector<std::string>{"1.2", "latest"}));
  EXPECT_EQ(*registry_->Tags("dup"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*registry_->Tags("idx"), (std::vector<std::string>{"v1", "v1-amd64", "v1-arm64"}));
  EXPECT_EQ(Execute({"registry", "validate", "--manifest", path}).out, "yes\n");

  // What is left are kept tags only: nothing to delete, and it says why.
  Outcome again = Execute({"registry", "cleanup", "--manifest", path});
  ASSERT_TRUE(again.status.ok()) << again.status.error().Message();
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, kept +
                           "nothing to delete: every other tag in the named repositories holds an image the "
                           "manifest keeps\n");
}

TEST_F(RegistryCommandTest, CleanupKeepsWhatAManifestListOrAnIndexOfIndexesNames) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  // list:1 is a Docker manifest list over two images; nest:1 an index over
  // an index over two images. Each image also has a tag of its own.
  std::vector<tarvex::testing::PushedImage> listed, nested;
  for (const char* tag : {"1-amd64", "1-arm64"}) {
    auto image = registry_->PushImage("list", tag, std::string("list-") + tag);
    ASSERT_TRUE(image.ok()) << image.error().Message();
    listed.push_back(*image);
    auto oci = registry_->PushImage("nest", tag, std::string("nest-") + tag, true);
    ASSERT_TRUE(oci.ok()) << oci.error().Message();
    nested.push_back(*oci);
  }
  ASSERT_TRUE(registry_->PushIndexOf("list", "1", listed, true).ok());
  auto inner = registry_->PushIndexOf("nest", "inner", nested);
  ASSERT_TRUE(inner.ok()) << inner.error().Message();
  ASSERT_TRUE(registry_->PushIndexOf("nest", "1", {*inner}).ok());
  Push("list", "0");
  std::string path = Manifest(R"({"release":["list:1","nest:1"]})");

  Outcome r = Execute({"registry", "cleanup", "--manifest", path});
  ASSERT_TRUE(r.status.ok()) << r.status.error().Message();
  EXPECT_EQ(r.out, "list:0 deleted\n");
  for (const char* line : {"kept: list:1-amd64 is an image of the index list:1\n",
                           "kept: list:1-arm64 is an image of the index list:1\n",
                           "kept: nest:inner is an image of the index nest:1\n",
                           "kept: nest:1-amd64 is an image of the index nest:1\n",
                           "kept: nest:1-arm64 is an image of the index nest:1\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
  EXPECT_EQ(*registry_->Tags("list"), (std::vector<std::string>{"1", "1-amd64", "1-arm64"}));
  EXPECT_EQ(*registry_->Tags("nest"), (std::vector<std::string>{"1", "1-amd64", "1-arm64", "inner"}));
}

TEST_F(RegistryCommandTest, CleanupKeepsTheImageOfADigestEntry) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto pinned = registry_->PushImage("app", "2.0-rc", "app-pinned");
  ASSERT_TRUE(pinned.ok()) << pinned.error().Message();
  Push("app", "2.0");
  Push("app", "1.0");
  Outcome r = Execute({"registry", "cleanup", "--manifest",
                       Manifest(R"({"core":["app:2.0","app@)" + pinned->digest + R"("]})")});
  ASSERT_TRUE(r.status.ok()) << r.status.error().Message();
  EXPECT_EQ(r.out, "app:1.0 deleted\n");
  EXPECT_EQ(r.err, "kept: app:2.0-rc shares its image with app@" + pinned->digest + "\n");
  EXPECT_EQ(*registry_->Tags("app"), (std::vector<std::string>{"2.0", "2.0-rc"}));
}

TEST_F(RegistryCommandTest, CleanupReportsATagGoneWithAnEarlierDeletionOfItsImage) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto old = registry_->PushImage("old", "a", "old-a");
  ASSERT_TRUE(old.ok()) << old.error().Message();
  ASSERT_TRUE(registry_->TagManifest("old", old->digest, "b").ok());
  Push("old", "c");
  std::string path = Manifest(R"({"core":["old:c"]})");

  // Whichever the registry lists first is deleted, the other goes with it.
  std::vector<std::string> order = ListedTags("old");
  order.erase(std::remove(order.begin(), order.end(), "c"), order.end());
  ASSERT_EQ(order.size(), 2u);
  const std::string first = "old:" + order[0], second = "old:" + order[1];

  Outcome dry = Execute({"registry", "cleanup", "--dry-run", "--manifest", path});
  ASSERT_TRUE(dry.status.ok()) << dry.status.error().Message();
  EXPECT_EQ(dry.out, first + " deleted (dry run)\n" + second + " deleted (dry run)\n");

  Outcome real = Execute({"registry", "cleanup", "--manifest", path});
  ASSERT_TRUE(real.status.ok()) << real.status.error().Message();
  EXPECT_EQ(real.out, first + " deleted\n" + second + " deleted (with " + first + ")\n");
  EXPECT_EQ(real.err, "");
  EXPECT_EQ(*registry_->Tags("old"), (std::vector<std::string>{"c"}));
}

TEST_F(RegistryCommandTest, CleanupLeavesATagPushedAgainBetweenPlanAndDeletion) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto kept = registry_->PushImage("app", "2.0", "app-2.0");
  ASSERT_TRUE(kept.ok()) << kept.error().Message();
  Push("app", "1.0");
  Push("app", "1.1");
  std::string path = Manifest(R"({"core":["app:2.0"]})");
  // Once the plan has app:1.1 at its old image, another client moves the
  // tag onto the release's image: deleting what the tag then points to
  // would take app:2.0 with it.
  Outcome r = CleanupChangingTheRegistryAfterThePlan(
      path, [&] { ASSERT_TRUE(registry_->TagManifest("app", kept->digest, "1.1").ok()); });
  ASSERT_TRUE(r.status.ok()) << r.status.error().Message();
  EXPECT_EQ(r.out, "app:1.0 deleted\n");
  EXPECT_EQ(r.err, "skipped: app:1.1 changed since the plan (now " + kept->digest +
                       "); left as it is, not a failure\n");
  EXPECT_EQ(*registry_->Tags("app"), (std::vector<std::string>{"1.1", "2.0"}));
  EXPECT_TRUE(*registry_->HasManifest("app", kept->digest));
  EXPECT_EQ(Execute({"registry", "validate", "--manifest", path}).out, "yes\n");
}

TEST_F(RegistryCommandTest, CleanupDoesNotCountATagPushedAgainAsGoneWithItsOldImage) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto kept = registry_->PushImage("old", "c", "old-c");
  ASSERT_TRUE(kept.ok()) << kept.error().Message();
  auto old = registry_->PushImage("old", "a", "old-a");
  ASSERT_TRUE(old.ok()) << old.error().Message();
  ASSERT_TRUE(registry_->TagManifest("old", old->digest, "b").ok());
  std::string path = Manifest(R"({"core":["old:c"]})");
  // The second of the two tags on the old image is moved onto the kept one
  // after the plan: deleting the first takes the old image, not the tag.
  std::vector<std::string> order = ListedTags("old");
  order.erase(std::remove(order.begin(), order.end(), "c"), order.end());
  ASSERT_EQ(order.size(), 2u);
  Outcome r = CleanupChangingTheRegistryAfterThePlan(
      path, [&] { ASSERT_TRUE(registry_->TagManifest("old", kept->digest, order[1]).ok()); });
  ASSERT_TRUE(r.status.ok()) << r.status.error().Message();
  EXPECT_EQ(r.out, "old:" + order[0] + " deleted\n");
  EXPECT_EQ(r.err, "skipped: old:" + order[1] + " changed since the plan (now " + kept->digest +
                       "); left as it is, not a failure\n");
  std::vector<std::string> left = {order[1], "c"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(*registry_->Tags("old"), left);
}

TEST_F(RegistryCommandTest, ValidateNamesEveryMissingImageAndChecksDigestsByDigest) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("ferro/identity", "4.2.0");
  auto pinned = registry_->PushImage("ferro/audit", "4.1.0", "audit-4.1.0");
  ASSERT_TRUE(pinned.ok()) << pinned.error().Message();
  const std::string absent = "sha256:" + std::string(64, 'a');
  struct Case {
    std::string manifest;
    std::string err;  // before the error line
  } cases[] = {
      // A digest entry is found by its digest, with or without a tag beside it.
      {R"({"core":["ferro/audit@)" + pinned->digest + R"(","ferro/audit:4.1.0@)" + pinned->digest +
           R"(","ferro/identity:4.2.0"]})",
       ""},
      {R"({"core":["ferro/identity:4.2.0","ferro/audit:4.2.0"],"ui":["ferro/ui:1.0","ferro/audit:4.2.0"]})",
       "missing: ferro/audit:4.2.0\nmissing: ferro/ui:1.0\n"},
      // Another repository's digest, an unknown one, one that is no digest.
      {R"({"core":["ferro/identity@)" + pinned->digest + R"(","ferro/audit@)" + absent +
           R"(","ferro/audit@sha256:zz","nosuch/repo@)" + absent + R"("]})",
       "missing: ferro/identity@" + pinned->digest + "\nmissing: ferro/audit@" + absent +
           "\nmissing: ferro/audit@sha256:zz\nmissing: nosuch/repo@" + absent + "\n"},
  };
  for (const Case& c : cases) {
    Outcome r = Execute({"registry", "validate", "--manifest", Manifest(c.manifest)});
    EXPECT_EQ(r.err, c.err.empty() ? "" : c.err + "Error: validation failed\n") << c.manifest;
    EXPECT_EQ(r.out, c.err.empty() ? "yes\n" : "no\n") << c.manifest;
    EXPECT_EQ(r.status.ok(), c.err.empty()) << c.manifest;
  }
}

TEST_F(RegistryCommandTest, ListTagsWideShowsWhichTagsShareAnImage) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto one = registry_->PushImage("ferro/audit", "4.2.0", "audit-4.2.0");
  ASSERT_TRUE(one.ok()) << one.error().Message();
  ASSERT_TRUE(registry_->TagManifest("ferro/audit", one->digest, "latest").ok());
  auto other = registry_->PushImage("ferroish", "1", "ferroish-1");
  ASSERT_TRUE(other.ok()) << other.error().Message();
  auto db = registry_->PushImage("thirdparty/db", "5", "db-5");
  ASSERT_TRUE(db.ok()) << db.error().Message();
  const std::string d = one->digest;

  // Rows in the registry's order of the two tags.
  std::vector<std::string> order = ListedTags("ferro/audit");
  ASSERT_EQ(order.size(), 2u);
  auto pad = [](const std::string& tag) { return tag + std::string(8 - tag.size(), ' '); };
  const std::string rows = "ferro/audit  " + pad(order[0]) + d + "\nferro/audit  " + pad(order[1]) + d + "\n";

  Outcome wide = Execute({"registry", "list-tags", "-o", "wide", "--repository", "ferro"});
  ASSERT_TRUE(wide.status.ok()) << wide.status.error().Message();
  EXPECT_EQ(wide.out,
            "REPOSITORY   TAG     DIGEST\n" + rows + "ferroish     1       " + other->digest + "\n");
  EXPECT_EQ(
      Execute({"registry", "list-tags", "--show-digests", "--no-headers", "--repository", "ferro/"}).out,
      rows);
  EXPECT_EQ(Execute({"registry", "list-tags", "--repository", "ferro/"}).out,
            "REPOSITORY   TAG\nferro/audit  " + order[0] + "\nferro/audit  " + order[1] + "\n");
  auto tagObject = [&](const std::string& tag) {
    return "                {\n"
           "                    \"name\": \"" +
           tag +
           "\",\n"
           "                    \"digest\": \"" +
           d +
           "\"\n"
           "                }";
  };
  EXPECT_EQ(Execute({"registry", "list-tags", "-o", "json", "--show-digests", "--repository", "ferro/"}).out,
            "{\n    \"registry\": \"" + registry_->Address() +
                "\",\n"
                "    \"repositories\": [\n"
                "        {\n"
                "            \"name\": \"ferro/audit\",\n"
                "            \"tags\": [\n" +
                tagObject(order[0]) + ",\n" + tagObject(order[1]) +
                "\n"
                "            ]\n"
                "        }\n"
                "    ]\n"
                "}\n");
  EXPECT_EQ(
      Execute({"registry", "list-tags", "-o", "yaml", "--show-digests", "--repository", "thirdparty/"}).out,
      "registry: " + registry_->Address() +
          "\n"
          "repositories:\n"
          "  - name: thirdparty/db\n"
          "    tags:\n"
          "      - name: \"5\"\n"
          "        digest: " +
          db->digest + "\n");
  // A prefix that no repository has: the header alone, as for an empty registry.
  EXPECT_EQ(Execute({"registry", "list-tags", "-o", "wide", "--repository", "nosuch"}).out,
            "REPOSITORY  TAG  DIGEST\n");
}

}  // namespace
}  // namespace tarvex::cmd::registry
