// The server against the real kubectl: what kubectl does with it is the
// measure of its fidelity.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kubeserver/api_status.h"
#include "kubeserver/argocd.h"
#include "kubeserver/kube_server.h"
#include "support/files.h"

// Drives the installed kubectl as a child process against an in-process KubeServer, then checks
// exit codes, printed text and the objects and requests the server holds. The fixture starts and
// seeds a server for each test and writes a kubeconfig into a temporary directory. A test hands
// arguments to Kubectl, which spawns the process with Start and collects it with Wait; the two
// share a run number that names the stdin, stdout and stderr files. Where PATH holds no kubectl,
// the tests are skipped rather than failed.
extern char** environ;

namespace tarvex::kubeserver {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using ::testing::HasSubstr;

// Searches PATH entry by entry, as a shell would, for an executable kubectl. Empty entries are
// passed over, and an unset PATH counts as not installed.
bool KubectlInstalled() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (!dir.empty() && ::access((fs::path(dir) / "kubectl").c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ReadFile(const fs::path& p) { return tarvex::testing::ReadFile(p.string()); }

struct KubectlRun {
  // Stays -1 for a process that did not exit by itself, for example one ended by a signal, so it
  // can't be mistaken for a real exit status.
  int exit_code = -1;
  std::string out;
  std::string err;
};

class KubectlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp and keeps the test body from running, but TearDown still runs,
    // so Stop is then called on a server that was never started.
    if (!KubectlInstalled()) GTEST_SKIP() << "kubectl is not installed";
    ASSERT_TRUE(server_.Start().ok());
    // Registered ahead of Seed because the seeded list contains an Application of this group and
    // version.
    server_.RegisterResource(ResourceType{
        "argoproj.io", "v1alpha1", "Application", "applications", true, "", {"app"}, {}, {"status"}});
    ASSERT_TRUE(server_.WriteKubeconfig((dir_ / "kubeconfig").string()).ok());
    // The namespace precedes the objects placed in it. The two nodes differ in their zone label so
    // that a label selector has something to tell apart.
    ASSERT_TRUE(server_
                    .Seed(json::parse(R"([
      {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"ferro"}},
      {"apiVersion":"v1","kind":"Pod","metadata":{"name":"web-0","namespace":"ferro","labels":{"app":"web"}},
       "spec":{"containers":[{"name":"main","image":"web:1"}]},
       "status":{"phase":"Running","containerStatuses":[{"name":"main","ready":true,"restartCount":0}]}},
      {"apiVersion":"v1","kind":"Node","metadata":{"name":"n1","labels":{"zone":"a"}}},
      {"apiVersion":"v1","kind":"Node","metadata":{"name":"n2","labels":{"zone":"b"}}},
      {"apiVersion":"argoproj.io/v1alpha1","kind":"Application","metadata":{"name":"suite","namespace":"ferro"},
       "spec":{"project":"default"}}
    ])"))
                    .ok());
  }

  void TearDown() override { server_.Stop(); }

  // Starts kubectl with its own HOME, kubeconfig and cache; bounded by timeout(1).
  pid_t Start(std::vector<std::string> args, const std::string& stdin_text, int n,
              const std::string& kubeconfig = "kubeconfig") {
    // timeout sends TERM after 60 seconds and KILL 5 seconds later, so the blocking waitpid in
    // Wait lasts about 65 seconds at worst. When kubectl ends in time, timeout passes on its exit
    // status, which the tests depend on.
    std::vector<std::string> argv = {"timeout",
                                     "-k",
                                     "5",
                                     "60",
                                     "kubectl",
                                     "--kubeconfig=" + (dir_ / kubeconfig).string(),
                                     "--cache-dir=" + (dir_ / "cache").string()};
    // The caller's arguments follow the global flags. A "--" among them, as exec uses, would
    // otherwise hand those flags to the remote command.
    argv.insert(argv.end(), args.begin(), args.end());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child opens it.
    std::ofstream(dir_ / ("in" + std::to_string(n))) << stdin_text;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Plain files stand in for pipes: the child sees end of file after stdin_text, and large
    // output can't block it while nobody is reading.
    posix_spawn_file_actions_addopen(&fa, 0, (dir_ / ("in" + std::to_string(n))).c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (dir_ / ("out" + std::to_string(n))).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (dir_ / ("err" + std::to_string(n))).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This is the child's whole environment, not an addition to the inherited one, so a
    // developer's own kubectl settings stay out of the test. PATH can't be null here, since
    // KubectlInstalled has already found kubectl through it.
    std::vector<std::string> env = {"HOME=" + dir_.string(), "KUBECONFIG=" + (dir_ / kubeconfig).string(),
                                    std::string("PATH=") + std::getenv("PATH")};
    // The pointers refer to the strings in argv and env, so neither vector may change before the
    // spawn call. Each array ends with the null pointer that posix_spawnp requires.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "timeout", &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    // EXPECT is used because ASSERT macros need a function returning void.
    EXPECT_EQ(rc, 0);
    return pid;
  }

  // Blocks until the process has ended and only then reads its files, so the output is complete.
  // The number must be the one given to Start for this pid.
  KubectlRun Wait(pid_t pid, int n) {
    KubectlRun r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(dir_ / ("out" + std::to_string(n)));
    r.err = ReadFile(dir_ / ("err" + std::to_string(n)));
    return r;
  }

  // Runs kubectl to completion. The last argument names a kubeconfig file within dir_, which lets
  // a test act as another user.
  KubectlRun Kubectl(std::vector<std::string> args, const std::string& stdin_text = "",
                     const std::string& kubeconfig = "kubeconfig") {
    // A fresh number per run keeps files apart: the first run uses in1, out1 and err1, the second
    // in2, out2 and err2.
    int n = ++runs_;
    return Wait(Start(std::move(args), stdin_text, n, kubeconfig), n);
  }

  void WriteManifest(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  KubeServer server_;
  // Must be declared before dir_, whose initializer calls temp_.path(); members are initialized in
  // declaration order.
  tarvex::testing::TempDir temp_;
  fs::path dir_ = temp_.path();
  int runs_ = 0;
};

TEST_F(KubectlTest, GetPrintsSeededObjects) {
  KubectlRun pods = Kubectl({"get", "pods", "-n", "ferro"});
  ASSERT_EQ(pods.exit_code, 0) << pods.err;
  // MatchesRegex has to match the entire output, so an extra row or column fails. The 1/1 and 0
  // follow from the seed's single container with ready true and restartCount 0, and the age is in
  // seconds because the pod was only just seeded.
  EXPECT_THAT(pods.out, ::testing::MatchesRegex(
                            "NAME +READY +STATUS +RESTARTS +AGE\nweb-0 +1/1 +Running +0 +[0-9]+s\n"));

  KubectlRun all = Kubectl({"get", "pods", "-A", "-l", "app=web"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  EXPECT_THAT(all.out, HasSubstr("NAMESPACE"));
  EXPECT_THAT(all.out, ::testing::ContainsRegex("ferro +web-0"));

  // A set-based selector: n1 has zone a and n2 has zone b, so just n2 may be printed.
  KubectlRun nodes = Kubectl({"get", "nodes", "-l", "zone in (b)", "-o", "name"});
  ASSERT_EQ(nodes.exit_code, 0) << nodes.err;
  EXPECT_EQ(nodes.out, "node/n2\n");

  KubectlRun apps =
      Kubectl({"get", "applications.argoproj.io", "-n", "ferro", "-o", "jsonpath={.items[0].spec.project}"});
  ASSERT_EQ(apps.exit_code, 0) << apps.err;
  EXPECT_EQ(apps.out, "default");

  // kubectl took the aggregated discovery documents and asked for no group version on its own.
  for (const auto& r : server_.Requests()) {
    // The question mark matters. It matches a fetch of the group version document itself, while a
    // resource request such as /api/v1/namespaces/ferro/pods continues with a slash and is
    // allowed.
    EXPECT_THAT(r.target, ::testing::Not(::testing::StartsWith("/api/v1?"))) << r.target;
    EXPECT_THAT(r.target, ::testing::Not(::testing::StartsWith("/apis/apps/v1?"))) << r.target;
  }

  KubectlRun missing = Kubectl({"get", "pod", "nope", "-n", "ferro"});
  EXPECT_EQ(missing.exit_code, 1);
  // The message uses the plural "pods" although the command said "pod".
  EXPECT_EQ(missing.err, "Error from server (NotFound): pods \"nope\" not found\n");
}

TEST_F(KubectlTest, CreateApplyAndDeleteChangeTheServer) {
  WriteManifest(
      "m.yaml",
      "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: other\n---\n"
      "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: cfg\n  namespace: other\ndata:\n  a: \"1\"\n");
  KubectlRun dry = Kubectl({"create", "--dry-run=server", "-f", (dir_ / "m.yaml").string()});
  ASSERT_EQ(dry.exit_code, 1);  // the namespace is not made, so the config map cannot be
  EXPECT_THAT(dry.out, HasSubstr("namespace/other created (server dry run)"));
  // A server dry run reports the namespace as created but must leave nothing stored.
  EXPECT_FALSE(server_.GetObject("v1", "Namespace", "", "other").ok());

  // The same file now succeeds, because the namespace comes first and is really stored by the time
  // the config map arrives.
  KubectlRun created = Kubectl({"create", "-f", (dir_ / "m.yaml").string()});
  ASSERT_EQ(created.exit_code, 0) << created.err;
  EXPECT_EQ(created.out, "namespace/other created\nconfigmap/cfg created\n");
  // kubectl validated by asking the server to (fieldValidation), not by a schema of its own.
  bool strict = false;
  for (const auto& r : server_.Requests()) {
    if (r.method == "POST" && r.target.find("fieldValidation=Strict") != std::string::npos) strict = true;
  }
  EXPECT_TRUE(strict);

  KubectlRun again = Kubectl({"create", "-f", (dir_ / "m.yaml").string()});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_THAT(again.err, HasSubstr("Error from server (AlreadyExists): error when creating"));

  // Changes a from 1 to 2, adds b, and brings in a Secret that does not exist yet, so one apply
  // covers both an update and a creation.
  WriteManifest(
      "cm.yaml",
      "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: cfg\n  namespace: other\ndata:\n  a: \"2\"\n"
      "  b: \"3\"\n---\napiVersion: v1\nkind: Secret\nmetadata:\n  name: new\n  namespace: other\n"
      "stringData:\n  k: v\n");
  KubectlRun applied = Kubectl({"apply", "--server-side", "-f", (dir_ / "cm.yaml").string()});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  EXPECT_EQ(applied.out, "configmap/cfg serverside-applied\nsecret/new serverside-applied\n");
  auto cm = server_.GetObject("v1", "ConfigMap", "other", "cfg");
  ASSERT_TRUE(cm.ok());
  // Compares the whole data object, so a stale "1" or a leftover key would fail.
  EXPECT_EQ(cm->at("data"), json::parse(R"({"a":"2","b":"3"})"));
  EXPECT_TRUE(server_.GetObject("v1", "Secret", "other", "new").ok());

  KubectlRun deleted = Kubectl({"delete", "configmap", "cfg", "-n", "other"});
  ASSERT_EQ(deleted.exit_code, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "configmap \"cfg\" deleted\n");
  EXPECT_FALSE(server_.GetObject("v1", "ConfigMap", "other", "cfg").ok());

  // The Secret was never deleted by name, so its absence shows that removing a namespace removes
  // its contents. kubectl delete waits for the removal by default, which makes the check right
  // after it valid.
  KubectlRun ns = Kubectl({"delete", "namespace", "other"});
  ASSERT_EQ(ns.exit_code, 0) << ns.err;
  EXPECT_FALSE(server_.GetObject("v1", "Secret", "other", "new").ok());
}

// kubectl sends the objects of its own create commands as protobuf.
TEST_F(KubectlTest, ImperativeCreateAndDeleteWork) {
  KubectlRun ns = Kubectl({"create", "namespace", "x"});
  ASSERT_EQ(ns.exit_code, 0) << ns.err;
  EXPECT_EQ(ns.out, "namespace/x created\n");
  // No shell is involved, so the space in the password needs no quoting and the value arrives as
  // one argument.
  KubectlRun secret = Kubectl(
      {"create", "secret", "generic", "s", "--from-literal=k=v", "--from-literal=pw=p@ss w0rd", "-n", "x"});
  ASSERT_EQ(secret.exit_code, 0) << secret.err;
  EXPECT_EQ(secret.out, "secret/s created\n");
  auto stored = server_.GetObject("v1", "Secret", "x", "s");
  ASSERT_TRUE(stored.ok());
  // Secret data is stored as base64: the single byte of "v" becomes dg== with padding, and the
  // nine bytes of "p@ss w0rd" become twelve characters without any.
  EXPECT_EQ(stored->at("data"), json::parse(R"({"k":"dg==","pw":"cEBzcyB3MHJk"})"));
  KubectlRun cm = Kubectl({"create", "configmap", "c", "--from-literal=a=b", "-n", "x"});
  ASSERT_EQ(cm.exit_code, 0) << cm.err;
  KubectlRun sa = Kubectl({"create", "serviceaccount", "robot", "-n", "x"});
  ASSERT_EQ(sa.exit_code, 0) << sa.err;
  // Reads the value back through kubectl, showing that an object sent by an imperative create can
  // be served again.
  KubectlRun read = Kubectl({"get", "configmap", "c", "-n", "x", "-o", "jsonpath={.data.a}"});
  EXPECT_EQ(read.out, "b");
  bool protobuf = false;
  for (const auto& r : server_.Requests()) {
    if (r.method == "POST" && r.content_type == "application/vnd.kubernetes.protobuf") protobuf = true;
  }
  EXPECT_TRUE(protobuf) << "kubectl sent JSON; the protobuf path went untested";

  // A kind the server does not read from protobuf is refused as a real
  // server refuses a media type, with the kind named.
  KubectlRun deployment = Kubectl({"create", "deployment", "d", "--image=web:1", "-n", "x"});
  EXPECT_EQ(deployment.exit_code, 1);
  EXPECT_THAT(deployment.err, HasSubstr("the body of the request was in an unknown format"));
  EXPECT_THAT(deployment.err, HasSubstr("apps/v1, Kind=Deployment"));

  KubectlRun gone = Kubectl({"delete", "secret", "s", "-n", "x"});
  ASSERT_EQ(gone.exit_code, 0) << gone.err;
  EXPECT_EQ(gone.out, "secret \"s\" deleted\n");
  KubectlRun ns_gone = Kubectl({"delete", "namespace", "x"});
  ASSERT_EQ(ns_gone.exit_code, 0) << ns_gone.err;
  EXPECT_FALSE(server_.GetObject("v1", "Secret", "x", "s").ok());
}

TEST_F(KubectlTest, WatchShowsLaterChangesAndEndsAtTheRequestTimeout) {
  // Start and Wait are called separately here, since the test has to act while kubectl is still
  // running. It therefore takes the run number itself.
  int n = ++runs_;
  pid_t pid = Start({"get", "configmaps", "-n", "ferro", "--watch", "--output-watch-events", "-o", "name",
                     "--request-timeout=1s"},
                    "", n);
  // Wait (bounded) until kubectl's watch is open, then change something.
  bool watching = false;
  // At most 200 polls 50 ms apart, about 10 seconds. The short interval also matters because the
  // object must be created before the one-second request timeout closes the watch.
  for (int i = 0; i < 200 && !watching; ++i) {
    for (const auto& r : server_.Requests()) {
      // Both parts are needed: the listing that precedes the watch names configmaps too, but lacks
      // watch=true.
      if (r.target.find("watch=true") != std::string::npos &&
          r.target.find("configmaps") != std::string::npos) {
        watching = true;
      }
    }
    if (!watching) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(watching);
  ASSERT_TRUE(server_
                  .CreateObject(json::parse(R"({"apiVersion":"v1","kind":"ConfigMap",
      "metadata":{"name":"late","namespace":"ferro"}})")
                                    .as_object())
                  .ok());
  // The request timeout ends the watch, and kubectl treats that as a normal end with exit code 0.
  KubectlRun watch = Wait(pid, n);
  EXPECT_EQ(watch.exit_code, 0) << watch.err;
  // -o name prints one line per event, so the new object shows up by name.
  EXPECT_THAT(watch.out, HasSubstr("configmap/late\n"));
}

TEST_F(KubectlTest, ExecRunsHandlersWithExitCodesAndInput) {
  // The handler's first three values reappear below as kubectl's stdout, part of its stderr and
  // its exit code.
  server_.AddExecHandler(ExecMatch{"ferro", "web-0", {"sh", "-c", "exit 3"}}, [](const ExecRequest&) {
    return ExecResult{"partial\n", "boom\n", 3, std::chrono::milliseconds(0)};
  });
  // Echoes the received input, so matching output proves that stdin reached the handler.
  server_.AddExecHandler(ExecMatch{"ferro", "web-0", {"cat"}, true}, [](const ExecRequest& r) {
    return ExecResult{r.stdin_data, "", 0, std::chrono::milliseconds(0)};
  });
  KubectlRun failed = Kubectl({"exec", "-n", "ferro", "web-0", "--", "sh", "-c", "exit 3"});
  EXPECT_EQ(failed.exit_code, 3);
  EXPECT_EQ(failed.out, "partial\n");
  // A substring check, unlike the exact one on stdout, because kubectl adds its own line about the
  // exit code to stderr.
  EXPECT_THAT(failed.err, HasSubstr("boom\n"));
  EXPECT_THAT(failed.err, HasSubstr("command terminated with exit code 3"));

  // With -i kubectl forwards its stdin, here the file that Start filled with these two lines.
  KubectlRun cat =
      Kubectl({"exec", "-i", "-n", "ferro", "web-0", "-c", "main", "--", "cat"}, "line one\nline two\n");
  EXPECT_EQ(cat.exit_code, 0) << cat.err;
  EXPECT_EQ(cat.out, "line one\nline two\n");
}

TEST_F(KubectlTest, ForbiddenAndUnknownUsersAreRefused) {
  // A second kubeconfig for the same server with a different token; passing its file name to
  // Kubectl selects it. This token belongs to a known user without the right, so the refusal names
  // both user and resource.
  std::ofstream(dir_ / "nobody") << server_.Kubeconfig(server_.ForbiddenToken());
  KubectlRun nobody = Kubectl({"get", "pods", "-n", "ferro"}, "", "nobody");
  EXPECT_EQ(nobody.exit_code, 1);
  EXPECT_THAT(nobody.err,
              HasSubstr("Error from server (Forbidden): pods is forbidden: User \"kubeserver-nobody\" "
                        "cannot list resource \"pods\" in API group \"\" in the namespace \"ferro\""));
  // A token the server does not know yields no user at all, hence Unauthorized instead of
  // Forbidden.
  std::ofstream(dir_ / "stranger") << server_.Kubeconfig("not-a-token");
  KubectlRun stranger = Kubectl({"get", "pods", "-n", "ferro"}, "", "stranger");
  EXPECT_EQ(stranger.exit_code, 1);
  EXPECT_THAT(stranger.err, HasSubstr("Unauthorized"));
}

TEST_F(KubectlTest, DeploymentRollsOutThroughControllers) {
  // The controllers are in place before the Deployment is applied; the rollout depends on pods
  // being made and then becoming ready.
  server_.AddController(PodsBecomeRunning(std::chrono::milliseconds(100)));
  server_.AddController(DeploymentsCreatePods(std::chrono::milliseconds(50)));
  WriteManifest(
      "d.yaml",
      "apiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: api\n  namespace: ferro\nspec:\n"
      "  replicas: 2\n  selector:\n    matchLabels: {app: api}\n  template:\n    metadata:\n"
      "      labels: {app: api}\n    spec:\n      containers:\n      - name: api\n        image: api:1\n");
  KubectlRun applied = Kubectl({"apply", "--server-side", "-f", (dir_ / "d.yaml").string()});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  // Blocks until the rollout completes. Its 30 seconds lie below the 60 that Start allows, so a
  // stalled rollout is reported by kubectl itself.
  KubectlRun rollout = Kubectl({"rollout", "status", "deployment/api", "-n", "ferro", "--timeout=30s"});
  EXPECT_EQ(rollout.exit_code, 0) << rollout.err;
  EXPECT_THAT(rollout.out, HasSubstr("deployment \"api\" successfully rolled out"));
  KubectlRun pods = Kubectl({"get", "pods", "-n", "ferro", "-l", "app=api", "-o", "name"});
  // With -o name each pod is one line, so two newlines mean two replicas. The seeded web-0 carries
  // app=web and is not selected.
  EXPECT_EQ(std::count(pods.out.begin(), pods.out.end(), '\n'), 2);
}

TEST_F(KubectlTest, InstalledCustomResourceDefinitionsServeTheirKinds) {
  WriteManifest(
      "crd.yaml",
      "apiVersion: apiextensions.k8s.io/v1\nkind: CustomResourceDefinition\nmetadata:\n"
      "  name: volumes.longhorn.io\nspec:\n  group: longhorn.io\n  scope: Namespaced\n"
      "  names: {kind: Volume, plural: volumes, singular: volume, shortNames: [lhv]}\n  versions:\n"
      "  - name: v1beta2\n    served: true\n    storage: true\n    subresources: {status: {}}\n"
      "    schema:\n      openAPIV3Schema: {type: object, x-kubernetes-preserve-unknown-fields: true}\n");
  // Kept in its own file because this kind can't be created until the definition above is
  // established.
  WriteManifest("vol.yaml",
                "apiVersion: longhorn.io/v1beta2\nkind: Volume\nmetadata: {name: vol1, namespace: ferro}\n"
                "spec: {size: 10Gi}\n");
  KubectlRun crd = Kubectl({"apply", "--server-side", "-f", (dir_ / "crd.yaml").string()});
  ASSERT_EQ(crd.exit_code, 0) << crd.err;
  // Waits for the definition's established condition, so that the create below does not run ahead
  // of the new kind being served.
  KubectlRun established =
      Kubectl({"wait", "--for", "condition=established", "crd/volumes.longhorn.io", "--timeout=10s"});
  EXPECT_EQ(established.exit_code, 0) << established.err;
  KubectlRun vol = Kubectl({"create", "-f", (dir_ / "vol.yaml").string()});
  ASSERT_EQ(vol.exit_code, 0) << vol.err;
  EXPECT_EQ(vol.out, "volume.longhorn.io/vol1 created\n");
  // Uses the short name lhv, declared only in the definition. The schema does not describe
  // spec.size but preserves unknown fields, so the value must come back intact.
  KubectlRun get = Kubectl({"get", "lhv", "vol1", "-n", "ferro", "-o", "jsonpath={.spec.size}"});
  EXPECT_EQ(get.exit_code, 0) << get.err;
  EXPECT_EQ(get.out, "10Gi");
}

TEST_F(KubectlTest, ScaleAndLogsUseTheirSubresources) {
  // Created directly on the server with one replica. No controller is added in this test, so
  // nothing but the scale command is expected to change the count.
  ASSERT_TRUE(server_
                  .CreateObject(json::parse(R"({"apiVersion":"apps/v1","kind":"Deployment",
      "metadata":{"name":"api","namespace":"ferro"},"spec":{"replicas":1,
      "selector":{"matchLabels":{"app":"api"}},"template":{"metadata":{"labels":{"app":"api"}},
      "spec":{"containers":[{"name":"api","image":"api:1"}]}}}})")
                                    .as_object())
                  .ok());
  KubectlRun scaled = Kubectl({"scale", "deployment/api", "-n", "ferro", "--replicas=4"});
  ASSERT_EQ(scaled.exit_code, 0) << scaled.err;
  EXPECT_EQ(scaled.out, "deployment.apps/api scaled\n");
  auto d = server_.GetObject("apps/v1", "Deployment", "ferro", "api");
  ASSERT_TRUE(d.ok());
  // Checks the stored Deployment rather than kubectl's message: replicas must have gone from 1 to
  // 4.
  EXPECT_EQ(d->at("spec").at("replicas"), 4);

  server_.SetPodLogs("ferro", "web-0", "main", "started\nready\n");
  // No container is named; web-0 has just one, main, so kubectl picks the one whose logs were set.
  KubectlRun logs = Kubectl({"logs", "-n", "ferro", "web-0"});
  EXPECT_EQ(logs.exit_code, 0) << logs.err;
  EXPECT_EQ(logs.out, "started\nready\n");
}

TEST_F(KubectlTest, ArgoCDApplicationsAreServedByPluralAndShortName) {
  server_.RegisterResource(ArgoCDApplication());
  // Adds to what the fixture seeded. The helm values are a multi-line string, YAML text inside
  // JSON, and are meant to stay a string.
  ASSERT_TRUE(server_
                  .Seed(json::parse(R"([
    {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"argocd"}},
    {"apiVersion":"argoproj.io/v1alpha1","kind":"Application","metadata":{"name":"tandrel","namespace":"argocd"},
     "spec":{"project":"default","source":{"repoURL":"https://charts.example.test","chart":"tandrel",
       "targetRevision":"24.10.1","helm":{"values":"testferro:\n  enabled: true\n"}}},
     "status":{"health":{"status":"Healthy"}}}
  ])"))
                  .ok());
  KubectlRun names = Kubectl({"get", "applications.argoproj.io", "-n", "argocd", "-o", "name"});
  ASSERT_EQ(names.exit_code, 0) << names.err;
  // The name output uses the singular form with the group, although the request used the plural.
  EXPECT_EQ(names.out, "application.argoproj.io/tandrel\n");

  KubectlRun values =
      Kubectl({"get", "app", "tandrel", "-n", "argocd", "-o", "jsonpath={.spec.source.helm.values}"});
  ASSERT_EQ(values.exit_code, 0) << values.err;
  // The string must come back byte for byte, including its indentation and final newline; jsonpath
  // adds no newline of its own.
  EXPECT_EQ(values.out, "testferro:\n  enabled: true\n");
}

}  // namespace
}  // namespace tarvex::kubeserver
