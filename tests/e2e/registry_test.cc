// The registry commands as an operator runs them: the built binary, a
// stand-in API server holding the registry's secrets, and a real Docker
// registry in each authentication set-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>

#include "registry/docker_registry.h"
#include "support/kube_cluster.h"
#include "support/run_binary.h"
#include "util/base64.h"

namespace tarvex {
namespace {

using testing::DockerRegistry;
using testing::RegistryAuth;
using testing::RunTarvex;

// GoogleTest appends this string to each instantiated test's name, so it must be unique within an
// instantiation and hold only letters, digits and underscores. With no default label, the compiler
// can warn when a new enumerator is not handled here.
std::string authName(const ::testing::TestParamInfo<RegistryAuth>& info) {
  switch (info.param) {
    case RegistryAuth::BasicPlainHTTP:
      return "BasicPlainHTTP";
    case RegistryAuth::BasicHTTPS:
      return "BasicHTTPS";
    case RegistryAuth::Token:
      return "Token";
  }
  return "unknown";
}

// Each test gets its own API server from the base fixture and its own registry in the
// authentication mode given by the parameter. A test seeds secrets and pushes images, runs the
// binary through Tarvex or one of its wrappers, then looks into the registry directly to see what
// really changed. The fixtures derived from it add nothing; they exist so that their tests can be
// instantiated with fewer modes.
class RegistryBinaryTest : public tarvex::testing::KubeClusterTest,
                           public ::testing::WithParamInterface<RegistryAuth> {
 protected:
  void SetUp() override {
    KubeClusterTest::SetUp();
    // An ASSERT failing in the base SetUp only returns from that function, so without this check
    // the registry would be started for a test that has already failed.
    if (HasFatalFailure()) return;
    tarvex::testing::RegistryOptions o;
    o.auth = GetParam();
    registry_ = std::make_unique<DockerRegistry>(o);
    auto started = registry_->Start();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    ca_file_ = dir_.Write("registry-ca.crt", registry_->CAPEM());
    // Both namespaces are needed: the credentials secret goes into the first and the cluster
    // configuration into the second. The secrets themselves are left to SeedSecrets, so that a
    // test can also run without them.
    ASSERT_TRUE(
        server_
            .Seed(boost::json::parse(R"([{"apiVersion":"v1","kind":"Namespace","metadata":{"name":"tarvex"}},
                      {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"tarvex-infra"}}])"))
            .ok());
  }
  // Call this before any command that is meant to reach the registry; the port is known only once
  // SetUp has started it.
  void SeedSecrets() {
    boost::json::object creds{{"apiVersion", "v1"}, {"kind", "Secret"}};
    creds["metadata"] = boost::json::object{{"name", "docker-registry-credentials"}, {"namespace", "tarvex"}};
    // Kubernetes carries the values under a Secret's data in base64, so the plain credentials are
    // encoded here.
    creds["data"] = boost::json::object{{"username", util::Base64Encode(registry_->Options().username)},
                                        {"password", util::Base64Encode(registry_->Options().password)}};
    ASSERT_TRUE(server_.Seed(creds).ok());
    // The node port of a cluster without a registry host name: localhost.
    boost::json::object config{{"apiVersion", "v1"}, {"kind", "Secret"}};
    config["metadata"] =
        boost::json::object{{"name", "service-cluster-configurations"}, {"namespace", "tarvex-infra"}};
    // The stored value ends in a newline, as one made from a file often does: port 5000 is kept as
    // the encoding of "5000\n". The commands have to reach the registry in spite of it.
    config["data"] = boost::json::object{
        {"REGISTRY_NODEPORT", util::Base64Encode(std::to_string(registry_->Port()) + "\n")}};
    ASSERT_TRUE(server_.Seed(config).ok());
  }
  // The third argument differs for every repo and tag, so tags pushed this way do not share an
  // image. Tests that want two tags on one image call TagManifest with the digest instead. The
  // helper returns void because ASSERT macros need that.
  void Push(const std::string& repo, const std::string& tag) {
    auto pushed = registry_->PushImage(repo, tag, repo + ":" + tag);
    ASSERT_TRUE(pushed.ok()) << pushed.error().Message();
  }
  tarvex::testing::RunResult Tarvex(std::vector<std::string> args) {
    return TarvexThrough({}, std::move(args));
  }
  // Runs the binary through a wrapper, a program and its arguments that
  // are given the binary's command line (none: runs it directly).
  tarvex::testing::RunResult TarvexThrough(std::vector<std::string> wrapper, std::vector<std::string> args) {
    args.insert(args.begin(), {"--kubeconfig", kubeconfig_});
    tarvex::testing::RunOptions o;
    // The test CA as the system's roots; no proxy between us and loopback.
    o.env = {{"SSL_CERT_FILE", ca_file_},
             {"HTTPS_PROXY", std::nullopt},
             {"https_proxy", std::nullopt},
             {"HTTP_PROXY", std::nullopt},
             {"http_proxy", std::nullopt}};
    o.timeout = std::chrono::seconds(60);
    if (wrapper.empty()) return RunTarvex(args, o);
    // Both insertions are at the front, so the binary must go in before the wrapper's own
    // arguments. The wrapper {"/bin/sh", S} ends up running /bin/sh with S, the binary,
    // --kubeconfig and the rest.
    args.insert(args.begin(), tarvex::testing::TarvexBinary());
    args.insert(args.begin(), wrapper.begin() + 1, wrapper.end());
    return tarvex::testing::Run(wrapper.front(), args, o);
  }
  // The binary with its output on a full disk.
  tarvex::testing::RunResult TarvexToFullDisk(std::vector<std::string> args) {
    // Writes to /dev/full fail with "no space left on device". Only standard output is redirected,
    // so the error message can still be read from standard error, and exec makes the binary's exit
    // status the script's own.
    std::string script = dir_.Write("to-full-disk.sh", "#!/bin/sh\nexec \"$@\" >/dev/full\n");
    return TarvexThrough({"/bin/sh", script}, std::move(args));
  }
  // The binary writing into a pipe whose reader is gone, SIGPIPE ignored
  // (as under CI runners and many supervisors), so that writes fail.
  tarvex::testing::RunResult TarvexToClosedPipe(std::vector<std::string> args) {
    // Python ignores SIGPIPE itself but by default restores it in its children, where the first
    // write would kill the binary. With restore_signals=False the signal stays ignored and the
    // write returns an error the binary can report. The read end is closed before the launch, so
    // no write can slip through, and the child's exit status is passed on.
    std::string script =
        dir_.Write("to-closed-pipe.py",
                   "import os, subprocess, sys\n"
                   "r, w = os.pipe()\n"
                   "os.close(r)\n"
                   "sys.exit(subprocess.run(sys.argv[1:], stdout=w, restore_signals=False).returncode)\n");
    return TarvexThrough({"/usr/bin/python3", script}, std::move(args));
  }

  std::unique_ptr<DockerRegistry> registry_;
  // Path of the registry's CA certificate, handed to each run as SSL_CERT_FILE.
  std::string ca_file_;
};

TEST_P(RegistryBinaryTest, ListValidateAndCleanUpARelease) {
  SeedSecrets();
  Push("core/api", "1.0");
  Push("core/api", "1.1");
  Push("core/ui", "1.1");
  Push("thirdparty/db", "5");
  // Two entries are there for what must not happen: x:1 was never pushed, yet validation passes
  // because it stands under "ondemand", and thirdparty/db is not named at all, so cleanup must
  // leave its tag alone.
  std::string manifest =
      dir_.Write("images.json", R"({"core":["core/api:1.1","core/ui:1.1"],"ondemand":["x:1"]})");

  auto listed = Tarvex({"registry", "list-tags", "--no-headers", "--log-level", "debug"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The tag column starts two spaces after the longest repository name: "thirdparty/db" has 13
  // characters, so "core/api" with 8 is followed by 7 spaces.
  EXPECT_NE(listed.out.find("core/api       1.0\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("thirdparty/db  5\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.err.find("registry client configuration: localhost:" + std::to_string(registry_->Port())),
            std::string::npos)
      << listed.err;
  // Debug level logs the client configuration, which makes it the run where a password would most
  // likely show.
  EXPECT_EQ(listed.err.find(registry_->Options().password), std::string::npos) << listed.err;

  auto valid = Tarvex({"registry", "validate", "--manifest", manifest});
  EXPECT_EQ(valid.status, 0) << valid.err;
  EXPECT_EQ(valid.out, "yes\n");

  auto dry = Tarvex({"registry", "cleanup", "--manifest", manifest, "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "core/api:1.0 deleted (dry run)\n");

  // That this run still finds core/api:1.0 to delete also shows that the dry run before it removed
  // nothing.
  auto cleaned = Tarvex({"registry", "cleanup", "--manifest", manifest});
  EXPECT_EQ(cleaned.status, 0) << cleaned.err;
  EXPECT_EQ(cleaned.out, "core/api:1.0 deleted\n");
  // The tags are read from the registry itself, so the check does not rest on what the binary
  // claims to have done.
  EXPECT_EQ(*registry_->Tags("core/api"), std::vector<std::string>{"1.1"});
  EXPECT_EQ(*registry_->Tags("thirdparty/db"), std::vector<std::string>{"5"});

  std::string newer = dir_.Write("next.json", R"({"core":["core/api:2.0"]})");
  auto invalid = Tarvex({"registry", "validate", "--manifest", newer});
  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.out, "no\n");
  // The missing image is named before the error.
  EXPECT_EQ(invalid.err, "missing: core/api:2.0\nError: validation failed\n");
}

// The tags a cleanup output names, in its order, whatever it says of them.
std::vector<std::string> namedTags(const std::string& out) {
  std::vector<std::string> tags;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    std::string line = out.substr(start, end - start);
    // The name ends at the first space, so "keep:1.0 deleted" and "keep:1.0 deleted (dry run)"
    // both give "keep:1.0". A line without a space is taken whole.
    tags.push_back(line.substr(0, line.find(' ')));
    start = end + 1;
  }
  return tags;
}

TEST_P(RegistryBinaryTest, CleanupLeavesEveryImageOfTheReleaseAndItsDryRunSaysWhatItDeletes) {
  SeedSecrets();
  // keep:latest shares keep:1.2's image and dup:b dup:a's; idx:v1 is an
  // index over the images tagged v1-amd64 and v1-arm64. Beside them, what
  // an upgrade leaves behind: keep:1.0, and dup:0.9 with dup:0.9-final on
  // one image.
  auto keep = registry_->PushImage("keep", "1.2", "keep-1.2");
  ASSERT_TRUE(keep.ok()) << keep.error().Message();
  ASSERT_TRUE(registry_->TagManifest("keep", keep->digest, "latest").ok());
  auto dup = registry_->PushImage("dup", "a", "dup-a");
  ASSERT_TRUE(dup.ok()) << dup.error().Message();
  ASSERT_TRUE(registry_->TagManifest("dup", dup->digest, "b").ok());
  ASSERT_TRUE(registry_->PushIndex("idx", "v1", "idx", "v1-").ok());
  Push("keep", "1.0");
  auto old = registry_->PushImage("dup", "0.9", "dup-0.9");
  ASSERT_TRUE(old.ok()) << old.error().Message();
  ASSERT_TRUE(registry_->TagManifest("dup", old->digest, "0.9-final").ok());
  // Only one tag of each shared image is named, and only the index, not its parts. A registry
  // deletes a manifest by digest, which takes all its tags along, so deleting the unnamed
  // keep:latest or dup:b would destroy an image of the release.
  std::string manifest = dir_.Write("images.json", R"({"release":["keep:1.2","dup:a","idx:v1"]})");

  auto before = Tarvex({"registry", "validate", "--manifest", manifest});
  ASSERT_EQ(before.out, "yes\n") << before.err;

  // The dry run has to come first, while the old tags are still there to be listed.
  auto dry = Tarvex({"registry", "cleanup", "--manifest", manifest, "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  auto real = Tarvex({"registry", "cleanup", "--manifest", manifest});
  ASSERT_EQ(real.status, 0) << real.err;
  // The same tags in the same order; the second of the old pair went with the first.
  EXPECT_EQ(namedTags(dry.out), namedTags(real.out)) << dry.out << real.out;
  std::vector<std::string> deleted = namedTags(real.out);
  // Sorted so that the check holds whichever order the cleanup works in; that both runs agree on
  // the order was checked above.
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<std::string>{"dup:0.9", "dup:0.9-final", "keep:1.0"})) << real.out;
  // The closing parenthesis is left out on purpose: the text then matches whether dup:0.9 or
  // dup:0.9-final was deleted first and is named by the other.
  EXPECT_NE(real.out.find(" deleted (with dup:0.9"), std::string::npos) << real.out;
  EXPECT_EQ(real.err, dry.err);
  EXPECT_NE(real.err.find("kept: keep:latest shares its image with keep:1.2\n"), std::string::npos)
      << real.err;
  EXPECT_NE(real.err.find("kept: idx:v1-arm64 is an image of the index idx:v1\n"), std::string::npos)
      << real.err;

  auto after = Tarvex({"registry", "validate", "--manifest", manifest});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, "yes\n");
  EXPECT_EQ(*registry_->Tags("keep"), (std::vector<std::string>{"1.2", "latest"}));
  EXPECT_EQ(*registry_->Tags("dup"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*registry_->Tags("idx"), (std::vector<std::string>{"v1", "v1-amd64", "v1-arm64"}));
  // A look at the manifests themselves, since a tag in the list does not prove that the image
  // behind it can still be fetched.
  for (const char* part : {"v1-amd64", "v1-arm64"}) EXPECT_TRUE(*registry_->HasManifest("idx", part)) << part;
}

INSTANTIATE_TEST_SUITE_P(Auth, RegistryBinaryTest,
                         ::testing::Values(RegistryAuth::BasicPlainHTTP, RegistryAuth::BasicHTTPS,
                                           RegistryAuth::Token),
                         authName);

// What the registry asks for does not matter when the cluster lacks the secret.
class RegistryBinaryNoSecretTest : public RegistryBinaryTest {};

// SeedSecrets is not called, so the namespace exists but the secret does not. The whole of
// standard error is compared, which pins the context each layer adds and their order.
TEST_P(RegistryBinaryNoSecretTest, MissingCredentialsSecretStopsWithTheFactorysError) {
  auto r = Tarvex({"registry", "list-tags"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "Error: could not get registry client: cannot load registry client: could not get credentials for "
      "docker registry: failed to get docker registry credentials: secrets \"docker-registry-credentials\" "
      "not found\n");
}

// What an operator asks before and after an upgrade, with token
// authentication, which scopes every look-up by digest.
class RegistryBinaryOperatorTest : public RegistryBinaryTest {};

TEST_P(RegistryBinaryOperatorTest, MissingImagesSharedTagsAndNothingToDelete) {
  SeedSecrets();
  auto audit = registry_->PushImage("ferro/audit", "4.2.0", "audit-4.2.0");
  ASSERT_TRUE(audit.ok()) << audit.error().Message();
  ASSERT_TRUE(registry_->TagManifest("ferro/audit", audit->digest, "latest").ok());
  Push("ferro/identity", "4.2.0");
  Push("thirdparty/db", "5");

  // Of the five entries three are reported, in manifest order. The digest reference resolves to
  // the pushed image, and ferro/debug:1 is passed over as "ondemand". ferro/ui has no repository
  // at all and is reported just like a missing tag.
  std::string next = dir_.Write(
      "next.json", R"({"platform":["ferro/identity:4.3.0","ferro/audit@)" + audit->digest +
                       R"(","ferro/audit:4.3.0"],"ui":["ferro/ui:4.3.0"],"ondemand":["ferro/debug:1"]})");
  auto invalid = Tarvex({"registry", "validate", "--manifest", next});
  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.out, "no\n");
  EXPECT_EQ(invalid.err,
            "missing: ferro/identity:4.3.0\nmissing: ferro/audit:4.3.0\nmissing: ferro/ui:4.3.0\n"
            "Error: validation failed\n");

  auto wide = Tarvex({"registry", "list-tags", "-o", "wide", "--no-headers", "--repository", "ferro/audit"});
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_NE(wide.out.find("ferro/audit  4.2.0   " + audit->digest + "\n"), std::string::npos) << wide.out;
  EXPECT_NE(wide.out.find("ferro/audit  latest  " + audit->digest + "\n"), std::string::npos) << wide.out;
  EXPECT_EQ(wide.out.find("identity"), std::string::npos) << wide.out;
  auto json =
      Tarvex({"registry", "list-tags", "-o", "json", "--show-digests", "--repository", "ferro/audit"});
  ASSERT_EQ(json.status, 0) << json.err;
  auto doc = boost::json::parse(json.out);
  const auto& tags = doc.at("repositories").at(0).at("tags").as_array();
  // The count is asserted before the loop, which would otherwise pass on an empty list without
  // checking anything.
  ASSERT_EQ(tags.size(), 2u);
  for (const auto& t : tags) EXPECT_EQ(t.at("digest").as_string(), audit->digest) << json.out;

  // Both tags of the shared audit image are named, so there is nothing to keep for sharing's sake
  // and no "kept:" line. thirdparty/db:5 is absent from the manifest but does not count, as its
  // repository is not named.
  std::string current = dir_.Write(
      "current.json", R"({"platform":["ferro/identity:4.2.0","ferro/audit:4.2.0","ferro/audit:latest"]})");
  auto nothing = Tarvex({"registry", "cleanup", "--manifest", current});
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_EQ(nothing.out, "");
  EXPECT_EQ(nothing.err, "nothing to delete: every tag in the named repositories is in the manifest\n");
}

INSTANTIATE_TEST_SUITE_P(Auth, RegistryBinaryOperatorTest, ::testing::Values(RegistryAuth::Token), authName);

// Where the output goes does not depend on how the registry authenticates.
class RegistryBinaryOutputTest : public RegistryBinaryTest {};

TEST_P(RegistryBinaryOutputTest, AnOutputThatCannotBeWrittenFailsTheCommandWithTheSystemsReason) {
  SeedSecrets();
  Push("core/api", "1.1");
  std::string manifest = dir_.Write("images.json", R"({"core":["core/api:1.1"]})");
  const std::string full = "write /dev/stdout: no space left on device\n";
  const std::string closed = "write /dev/stdout: broken pipe\n";
  struct Case {
    std::vector<std::string> args;
    std::string error;  // after "Error: ", before the reason
  } cases[] = {
      {{"registry", "validate", "--manifest", manifest}, "unable to write output: "},
      {{"registry", "list-tags"}, "unable to write table output: "},
      {{"registry", "list-tags", "-o", "json"}, "unable to write JSON output: "},
  };
  // These commands only read, so every case meets the same registry and each can be run against
  // both kinds of broken output.
  for (const Case& c : cases) {
    auto r = TarvexToFullDisk(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, "Error: " + c.error + full) << c.args[1];
    r = TarvexToClosedPipe(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, "Error: " + c.error + closed) << c.args[1];
  }

  // Pushed only now, to give the cleanup two tags to delete beside the 1.1 that the manifest
  // keeps.
  Push("core/api", "1.0");
  Push("core/api", "0.9");
  auto dry = TarvexToFullDisk({"registry", "cleanup", "--manifest", manifest, "--dry-run"});
  EXPECT_EQ(dry.status, 1);
  // rfind with position 0 tests for a prefix. The text stops after "core/api:" because either 1.0
  // or 0.9 may come first.
  EXPECT_EQ(dry.err.rfind("Error: cleanup stopped: unable to write \"core/api:"), 0) << dry.err;
  EXPECT_NE(dry.err.find(" deleted (dry run)\": " + full), std::string::npos) << dry.err;
  // The cleanup stops at the deletion it cannot record; the rest stays.
  auto real = TarvexToClosedPipe({"registry", "cleanup", "--manifest", manifest});
  EXPECT_EQ(real.status, 1);
  EXPECT_NE(real.err.find(" deleted\": " + closed), std::string::npos) << real.err;
  // Of three tags one is gone: the deletion comes before the line that records it, and the failed
  // write then stops the cleanup, so 3 - 1 = 2 remain. It also shows that the dry run deleted
  // nothing.
  EXPECT_EQ(registry_->Tags("core/api")->size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Auth, RegistryBinaryOutputTest, ::testing::Values(RegistryAuth::BasicPlainHTTP),
                         authName);

INSTANTIATE_TEST_SUITE_P(Auth, RegistryBinaryNoSecretTest, ::testing::Values(RegistryAuth::BasicPlainHTTP),
                         authName);

}  // namespace
}  // namespace tarvex
