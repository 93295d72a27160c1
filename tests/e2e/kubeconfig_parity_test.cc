// kubectl is the judge of how a kubeconfig is read: the same kubeconfig
// files go to `kubectl get --raw /version` and to `tarvexctl health check`,
// each against fresh recording servers on loopback, and the two must agree
// on which server was contacted, what credentials arrived (Authorization,
// client certificate, impersonation) and the path prefix, or must both
// refuse. Hand-written cases pin each known cause; generated sets (1-4 files,
// names reused across files, fields missing) look for new ones.
//
// TARVEX_KUBECONFIG_PARITY_CASES sets how many sets are generated (the
// default run takes a fixed-seed sample; 800 is the full run).

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kubeserver/cert_gen.h"
#include "support/run_binary.h"
#include "transport/testsupport/loopback_server.h"
#include "util/base64.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using transport::testsupport::LoopbackServer;
using transport::testsupport::MakeResponse;
using transport::testsupport::RawRequest;
using transport::testsupport::RawResponse;

std::string Kubectl() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/kubectl";
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

struct Certs {
  kubeserver::CertKeyPair ca, server, alice, bob;
};

const Certs& TestCerts() {
  static const Certs certs = [] {
    Certs c;
    c.ca = *kubeserver::GenerateCA("parity-ca");
    kubeserver::CertRequest s;
    s.common_name = "127.0.0.1";
    s.ip_addresses = {"127.0.0.1"};
    s.dns_names = {"localhost"};
    s.server_auth = true;
    c.server = *kubeserver::IssueCert(c.ca, s);
    for (auto [name, out] : {std::pair{"alice", &c.alice}, std::pair{"bob", &c.bob}}) {
      kubeserver::CertRequest r;
      r.common_name = name;
      r.client_auth = true;
      *out = *kubeserver::IssueCert(c.ca, r);
    }
    return c;
  }();
  return certs;
}

// What one tool did with the files.
struct Observed {
  bool refused = true;  // no request reached any server
  int server = -1;      // which server had the first request
  std::string prefix;   // the path before /version, /api or /apis
  std::string authorization;
  std::string client_cn;
  std::string impersonate;
  bool plugin_ran = false;
  std::string output;  // stdout and stderr, for the failure message
  bool excluded = false;

  std::string Summary() const {
    if (refused) return std::string("refused") + (plugin_ran ? " after the plugin ran" : "");
    return std::string(plugin_ran ? "plugin ran, " : "") + "server " + std::to_string(server) + " prefix \"" +
           prefix + "\" auth \"" + authorization + "\" cert \"" + client_cn + "\" as \"" + impersonate + "\"";
  }
};

std::string PathPrefix(std::string target) {
  target = target.substr(0, target.find('?'));
  for (const char* mark : {"/version", "/apis/", "/api/"}) {
    size_t at = target.find(mark);
    if (at != std::string::npos) return target.substr(0, at);
  }
  return target;
}

// Servers 0-2 speak TLS with the test CA's certificate (and ask for client
// certificates); server 3 speaks plain HTTP.
class Servers {
 public:
  static constexpr int kCount = 4;
  Servers() {
    for (int i = 0; i < kCount; ++i) {
      transport::testsupport::ServerOptions o;
      o.tls = i < 3;
      if (o.tls) {
        o.cert_pem = TestCerts().server.cert_pem;
        o.key_pem = TestCerts().server.key_pem;
        o.client_ca_pem = TestCerts().ca.cert_pem;
      }
      servers_.push_back(std::make_unique<LoopbackServer>(o, [](const RawRequest& req) -> RawResponse {
        if (PathPrefix(req.target) + "/version" == req.target.substr(0, req.target.find('?'))) {
          return MakeResponse(200, R"({"major":"1","minor":"32","gitVersion":"v1.32.0"})");
        }
        return MakeResponse(404, R"({"kind":"Status","apiVersion":"v1","status":"Failure","code":404})");
      }));
      started_ = started_ && servers_.back()->Start().ok();
    }
  }
  bool ok() const { return started_; }
  std::string Url(int i) const { return servers_[i]->Url(); }
  int Port(int i) const { return servers_[i]->Port(); }

  // Marks where the next run's requests begin.
  void Mark() {
    marks_.clear();
    for (const auto& s : servers_) marks_.push_back(s->Requests().size());
  }
  // The first request since Mark, by server index.
  std::optional<std::pair<int, RawRequest>> First() const {
    for (int i = 0; i < kCount; ++i) {
      auto reqs = servers_[i]->Requests();
      if (reqs.size() > marks_[i]) return std::pair{i, reqs[marks_[i]]};
    }
    return std::nullopt;
  }

 private:
  std::vector<std::unique_ptr<LoopbackServer>> servers_;
  std::vector<size_t> marks_;
  bool started_ = true;
};

// One kubeconfig set. Texts may hold {S0}..{S3} (the servers' host:port),
// {CA} (the test CA as base64) and {HOME}.
struct Case {
  std::string name;
  std::vector<std::string> files = {};          // written to f0/config, f1/config, ...
  bool explicit_path = false;                   // --kubeconfig f0/config instead of KUBECONFIG
  bool missing_in_list = false;                 // a file in KUBECONFIG that does not exist
  std::string context = {};                     // --context
  std::map<std::string, std::string> env = {};  // more environment
};

std::string Expand(std::string text, const Servers& servers, const std::string& home) {
  auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  for (int i = 0; i < Servers::kCount; ++i)
    replace("{S" + std::to_string(i) + "}", "127.0.0.1:" + std::to_string(servers.Port(i)));
  replace("{CA}", util::Base64Encode(TestCerts().ca.cert_pem));
  replace("{HOME}", home);
  return text;
}

// Written with O_CLOEXEC: a plugin script whose descriptor leaked into a
// child started by another thread could not be run ("text file busy").
void WriteFile(const fs::path& path, const std::string& text, mode_t mode = 0600) {
  fs::create_directories(path.parent_path());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size())) << path;
  ::close(fd);
}

// The files every kubeconfig directory offers: the CA, client certificates,
// token files and an exec plugin that writes a mark when it runs.
void WriteHelpers(const fs::path& dir, int index) {
  const Certs& c = TestCerts();
  WriteFile(dir / "ca.crt", c.ca.cert_pem);
  WriteFile(dir / "alice.crt", c.alice.cert_pem);
  WriteFile(dir / "alice.key", c.alice.key_pem);
  WriteFile(dir / "bob.crt", c.bob.cert_pem);
  WriteFile(dir / "bob.key", c.bob.key_pem);
  WriteFile(dir / "token", "file-token-" + std::to_string(index) + "\n");
  for (const char* version : {"v1", "v1beta1"}) {
    WriteFile(dir / (std::string("plugin-") + version + ".sh"),
              "#!/bin/sh\ntouch \"$(dirname \"$0\")/plugin-ran\"\n"
              "echo '{\"apiVersion\":\"client.authentication.k8s.io/" +
                  std::string(version) +
                  "\",\"kind\":\"ExecCredential\",\"status\":{\"token\":\"exec-token-" +
                  std::to_string(index) + "\"}}'\n",
              0700);
  }
}

Observed Observe(const testing::RunResult& run, const Servers& servers) {
  Observed o;
  o.output = run.out + run.err;
  if (auto first = servers.First()) {
    const RawRequest& req = first->second;
    o.refused = false;
    o.server = first->first;
    o.prefix = PathPrefix(req.target);
    auto header = [&](const char* name) {
      auto it = req.headers.find(name);
      return it == req.headers.end() ? std::string() : it->second;
    };
    o.authorization = header("authorization");
    o.client_cn = req.client_cert_cn;
    o.impersonate = header("impersonate-user");
  }
  return o;
}

struct Outcome {
  Observed kubectl, tarvex;
  bool Agree() const { return kubectl.Summary() == tarvex.Summary(); }
};

// Runs one case through both tools, each with fresh files and servers.
Outcome RunCase(const Case& c, const std::string& kubectl) {
  Outcome out;
  Servers servers;
  for (int tool = 0; tool < 2; ++tool) {
    testing::TempDir dir;
    Observed& o = tool == 0 ? out.kubectl : out.tarvex;
    if (!servers.ok()) {
      o.output = "servers did not start";
      continue;
    }
    std::string home = dir.path() + "/home";
    fs::create_directories(home);
    std::vector<std::string> paths;
    for (size_t i = 0; i < c.files.size(); ++i) {
      fs::path d = fs::path(dir.path()) / ("f" + std::to_string(i));
      WriteHelpers(d, static_cast<int>(i));
      WriteFile(d / "config", Expand(c.files[i], servers, home));
      paths.push_back((d / "config").string());
    }
    testing::RunOptions opts;
    opts.timeout = std::chrono::seconds(30);
    for (const char* name : {"KUBECONFIG", "KUBERNETES_MASTER", "HTTPS_PROXY", "HTTP_PROXY", "NO_PROXY",
                             "https_proxy", "http_proxy", "no_proxy", "ALL_PROXY", "all_proxy",
                             "KUBERNETES_SERVICE_HOST", "KUBERNETES_SERVICE_PORT"}) {
      opts.env[name] = std::nullopt;
    }
    opts.env["HOME"] = home;
    for (const auto& [k, v] : c.env) opts.env[k] = Expand(v, servers, home);
    std::vector<std::string> args = tool == 0 ? std::vector<std::string>{"get", "--raw", "/version"}
                                              : std::vector<std::string>{"health", "check"};
    if (c.explicit_path && !paths.empty()) {
      args.push_back("--kubeconfig=" + paths[0]);
    } else if (!paths.empty()) {
      std::string list;
      for (size_t i = 0; i < paths.size(); ++i) {
        if (i == 1 && c.missing_in_list) list += dir.path() + "/absent/config:";
        list += paths[i] + (i + 1 < paths.size() ? ":" : "");
      }
      opts.env["KUBECONFIG"] = list;
    }
    if (!c.context.empty()) args.push_back("--context=" + c.context);
    servers.Mark();
    auto run = tool == 0 ? testing::Run(kubectl, args, opts) : testing::RunTarvex(args, opts);
    o = Observe(run, servers);
    for (size_t i = 0; i < paths.size(); ++i) {
      if (fs::exists(fs::path(paths[i]).parent_path() / "plugin-ran")) o.plugin_ran = true;
    }
    if (run.timed_out) o.output += "\n(timed out)";
    if (tool == 0) {
      // kubectl asks for a user name where it has no credentials, and falls
      // back to http://localhost:8080 where it has no server: neither is ours.
      o.excluded = o.output.find("Please enter Username") != std::string::npos ||
                   o.output.find("localhost:8080") != std::string::npos;
    }
  }
  return out;
}

// Runs the cases on a few threads, bounded in time; returns the outcomes of
// those that ran.
std::vector<std::optional<Outcome>> RunAll(const std::vector<Case>& cases, const std::string& kubectl,
                                           std::chrono::seconds budget) {
  std::vector<std::optional<Outcome>> outcomes(cases.size());
  std::atomic<size_t> next{0};
  auto deadline = std::chrono::steady_clock::now() + budget;
  unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 6u);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t i = next++; i < cases.size(); i = next++) {
        if (std::chrono::steady_clock::now() > deadline) return;
        outcomes[i] = RunCase(cases[i], kubectl);
      }
    });
  }
  for (auto& t : threads) t.join();
  return outcomes;
}

class KubeconfigParityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kubectl_ = Kubectl();
    if (kubectl_.empty()) GTEST_SKIP() << "kubectl is not on PATH";
  }
  std::string kubectl_;
};

std::string Config(const std::string& cluster, const std::string& user, const std::string& extra = "") {
  return "current-context: c\n"
         "contexts: [{name: c, context: {cluster: k, user: u}}]\n"
         "clusters: [{name: k, cluster: " +
         cluster + "}]\nusers: [{name: u, user: " + user + "}]\n" + extra;
}

const char* kTLS = "{server: \"https://{S0}\", certificate-authority: ca.crt}";

// A JWT whose payload is {"exp": exp}; the signature is not checked by a
// client.
std::string JWT(long exp) {
  auto b64url = [](const std::string& s) {
    std::string b = util::Base64Encode(s);
    while (!b.empty() && b.back() == '=') b.pop_back();
    for (auto& ch : b) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
    return b;
  };
  return b64url(R"({"alg":"none"})") + "." + b64url("{\"exp\":" + std::to_string(exp) + "}") + ".sig";
}

struct Expect {
  Case c;
  std::string want_tarvex;  // a part of tarvexctl's output that must appear ("" for none)
};

TEST_F(KubeconfigParityTest, KnownCausesAgreeWithKubectl) {
  std::vector<Expect> cases = {
      // Credentials never travel over plain HTTP; a missing token file is then
      // no failure, and no plugin runs.
      {{"http token", {Config("{server: \"http://{S3}\"}", "{token: secret}")}}, ""},
      {{"http missing token file", {Config("{server: \"http://{S3}\"}", "{tokenFile: /nonexistent/token}")}},
       ""},
      {{"http basic", {Config("{server: \"http://{S3}\"}", "{username: bob, password: pw}")}}, ""},
      {{"http exec",
        {Config("{server: \"http://{S3}\"}",
                "{exec: {apiVersion: client.authentication.k8s.io/v1, command: ./plugin-v1.sh, "
                "interactiveMode: Never}}")}},
       ""},
      {{"http client cert",
        {Config("{server: \"http://{S3}\"}", "{client-certificate: alice.crt, client-key: alice.key}")}},
       ""},
      {{"https token", {Config(kTLS, "{token: secret, as: jane}")}}, ""},
      // Booleans and typed fields as Go reads them.
      {{"quoted true",
        {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: \"true\"}", "{token: t}")}},
       "json: cannot unmarshal string into Go struct field Cluster.clusters.cluster.insecure-skip-tls-verify "
       "of "
       "type bool"},
      {{"Yes is true", {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: Yes}", "{token: t}")}},
       ""},
      {{"ON is true", {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: ON}", "{token: t}")}},
       ""},
      {{"1 is no bool", {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: 1}", "{token: t}")}},
       "cannot unmarshal number into Go struct field Cluster.clusters.cluster.insecure-skip-tls-verify"},
      {{"maybe", {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: \"maybe\"}", "{token: t}")}},
       ""},
      {{"server 5", {Config("{server: 5}", "{token: t}")}},
       "cannot unmarshal number into Go struct field Cluster.clusters.cluster.server of type string"},
      {{"token number", {Config(kTLS, "{token: 12345}")}},
       "cannot unmarshal number into Go struct field AuthInfo.users.user.token of type string"},
      {{"token bool", {Config(kTLS, "{token: true}")}}, "cannot unmarshal bool"},
      {{"kind Pod", {"kind: Pod\n" + Config(kTLS, "{token: t}")}},
       "no kind \"Pod\" is registered for version \"v1\""},
      {{"apiVersion v2", {"apiVersion: v2\n" + Config(kTLS, "{token: t}")}},
       "no kind \"Config\" is registered"},
      {{"clusters mapping", {"clusters: {name: k}\n"}},
       "json: cannot unmarshal object into Go struct field Config.clusters of type []v1.NamedCluster"},
      // The server URL keeps its path prefix, not its query or fragment.
      {{"query", {Config("{server: \"https://{S0}/pfx?x=1\", certificate-authority: ca.crt}", "{token: t}")}},
       ""},
      {{"fragment",
        {Config("{server: \"https://{S0}/pfx#frag\", certificate-authority: ca.crt}", "{token: t}")}},
       ""},
      {{"query without path",
        {Config("{server: \"https://{S0}?x=1\", certificate-authority: ca.crt}", "{token: t}")}},
       ""},
      // No scheme: plain HTTP, whatever TLS settings are beside it.
      {{"no scheme with CA", {Config("{server: \"{S3}\", certificate-authority: ca.crt}", "{token: t}")}},
       ""},
      {{"no scheme insecure", {Config("{server: \"{S3}\", insecure-skip-tls-verify: true}", "{token: t}")}},
       ""},
      {{"insecure and CA over http",
        {Config("{server: \"http://{S3}\", insecure-skip-tls-verify: true, certificate-authority: ca.crt}",
                "{token: t}")}},
       ""},
      {{"insecure and CA over https",
        {Config("{server: \"https://{S0}\", insecure-skip-tls-verify: true, certificate-authority: ca.crt}",
                "{token: t}")}},
       "specifying a root certificates file with the insecure flag is not allowed"},
      // A password alone is no basic authentication: the plugin speaks.
      {{"password and plugin",
        {Config(kTLS,
                "{password: pw, exec: {apiVersion: client.authentication.k8s.io/v1, command: ./plugin-v1.sh, "
                "interactiveMode: Never}}")}},
       ""},
      // An entry without a body is still the first file's entry.
      {{"null user first",
        {Config("{server: \"http://{S3}\"}", "null"), Config("{server: \"http://{S3}\"}", "{as: jane}")}},
       ""},
      {{"null cluster first",
        {Config("null", "{as: jane}"), Config(kTLS, "{token: t}")},
        false,
        false,
        "",
        {{"KUBERNETES_MASTER", "http://{S3}"}}},
       ""},
      {{"repeated key",
        {Config("{server: \"https://{S1}\", server: \"https://{S0}\", certificate-authority: ca.crt}",
                "{token: t}")}},
       ""},
      // Authentication forms kubectl still speaks, and one it no longer does.
      {{"oidc id-token",
        {Config(kTLS,
                "{auth-provider: {name: oidc, config: {idp-issuer-url: \"https://{S2}\", client-id: cli, "
                "id-token: " +
                    JWT(4102444800) + "}}}")}},
       ""},
      {{"exec v1alpha1",
        {Config(kTLS,
                "{exec: {apiVersion: client.authentication.k8s.io/v1alpha1, command: ./plugin-v1.sh}}")}},
       "exec plugin: invalid apiVersion \"client.authentication.k8s.io/v1alpha1\""},
      {{"exec v1beta1",
        {Config(kTLS,
                "{exec: {apiVersion: client.authentication.k8s.io/v1beta1, command: ./plugin-v1beta1.sh}}")}},
       ""},
      // No configuration: KUBERNETES_MASTER is the default server.
      {{"KUBERNETES_MASTER", {}, false, false, "", {{"KUBERNETES_MASTER", "http://{S3}"}}}, ""},
      {{"KUBERNETES_MASTER fills a cluster",
        {Config("{certificate-authority: ca.crt}", "{token: t}")},
        false,
        false,
        "",
        {{"KUBERNETES_MASTER", "https://{S1}"}}},
       ""},
      {{"dangling context", {"current-context: gone\n"}},
       "cannot load kubernetes client: invalid configuration: context was not found for specified context: "
       "gone\n"},
  };
  std::vector<Case> plain;
  for (const auto& e : cases) plain.push_back(e.c);
  auto outcomes = RunAll(plain, kubectl_, std::chrono::seconds(120));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i].c;
    ASSERT_TRUE(outcomes[i].has_value()) << c.name << ": not run in time";
    const Outcome& o = *outcomes[i];
    EXPECT_FALSE(o.kubectl.excluded) << c.name << ": " << o.kubectl.output;
    EXPECT_TRUE(o.Agree()) << c.name << "\n  kubectl:   " << o.kubectl.Summary() << "\n"
                           << o.kubectl.output << "\n  tarvexctl: " << o.tarvex.Summary() << "\n"
                           << o.tarvex.output;
    if (!cases[i].want_tarvex.empty()) {
      EXPECT_THAT(o.tarvex.output, ::testing::HasSubstr(cases[i].want_tarvex)) << c.name;
    }
    // Nothing secret over plain HTTP, whoever sent it.
    for (const Observed* obs : {&o.kubectl, &o.tarvex}) {
      if (obs->server == 3) {
        EXPECT_EQ(obs->authorization, "") << c.name;
      }
    }
  }
}

// Random kubeconfig sets from a fixed seed.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  Case Next(int n) {
    Case c;
    c.name = "generated #" + std::to_string(n);
    int files = Pick(4) + 1;
    for (int f = 0; f < files; ++f) c.files.push_back(File());
    int how = Pick(10);
    c.explicit_path = how < 2;
    c.missing_in_list = files > 1 && how == 2;
    if (how >= 8) c.context = Name();
    // A default server keeps kubectl from its localhost:8080 fallback.
    if (Chance(60)) c.env["KUBERNETES_MASTER"] = Chance(50) ? "http://{S3}" : "https://{S2}";
    return c;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  std::string Name() { return std::string(1, static_cast<char>('a' + Pick(2))); }

  std::string Cluster() {
    if (Chance(8)) return "null";
    std::vector<std::string> fields;
    switch (Pick(9)) {
      case 0:
      case 1:
        fields.push_back("server: \"https://{S" + std::to_string(Pick(3)) + "}\"");
        break;
      case 2:
        fields.push_back("server: \"https://{S0}/pfx\"");
        break;
      case 3:
      case 4:
        fields.push_back("server: \"http://{S3}\"");
        break;
      case 5:
        fields.push_back("server: \"{S3}\"");
        break;
      case 6:
        fields.push_back("server: \"https://{S1}?q=1\"");
        break;
      default:
        break;  // no server
    }
    switch (Pick(5)) {
      case 0:
      case 1:
        fields.push_back("certificate-authority: ca.crt");
        break;
      case 2:
        fields.push_back("certificate-authority-data: {CA}");
        break;
      case 3:
        fields.push_back("insecure-skip-tls-verify: true");
        break;
      default:
        break;
    }
    if (Chance(5)) fields.push_back("tls-server-name: wrong.example");
    return "{" + Join(fields) + "}";
  }

  std::string User() {
    if (Chance(5)) return "null";
    std::vector<std::string> fields;
    switch (Pick(9)) {
      case 0:
        fields.push_back("token: tok-" + std::to_string(Pick(100)));
        break;
      case 1:
        fields.push_back("tokenFile: token");
        break;
      case 2:
        fields.push_back("tokenFile: missing-token");
        break;
      case 3:
        fields.push_back("username: bob, password: pw");
        break;
      case 4:
        fields.push_back("password: pw");
        break;
      case 5:
        fields.push_back("client-certificate: alice.crt, client-key: alice.key");
        break;
      case 6:
        fields.push_back("client-certificate: bob.crt");
        break;
      case 7:
        fields.push_back(
            "exec: {apiVersion: client.authentication.k8s.io/v1, command: ./plugin-v1.sh, "
            "interactiveMode: Never}");
        break;
      default:
        break;
    }
    if (Chance(20)) fields.push_back("as: jane");
    return "{" + Join(fields) + "}";
  }

  std::string File() {
    std::string out;
    if (Chance(60)) out += "current-context: " + Name() + "\n";
    auto list = [&](const char* key, const char* body_key, const std::function<std::string()>& body) {
      int n = Pick(3);
      if (n == 0) return;
      out += std::string(key) + ":\n";
      std::vector<std::string> used;
      for (int i = 0; i < n; ++i) {
        std::string name = Name();
        // One file naming an entry twice is refused by both; rarely useful.
        if (std::find(used.begin(), used.end(), name) != used.end()) continue;
        used.push_back(name);
        out += "- name: " + name + "\n  " + body_key + ": " + body() + "\n";
      }
    };
    list("clusters", "cluster", [&] { return Cluster(); });
    list("users", "user", [&] { return User(); });
    list("contexts", "context", [&] {
      std::vector<std::string> fields;
      if (Chance(85)) fields.push_back("cluster: " + Name());
      if (Chance(85)) fields.push_back("user: " + Name());
      return "{" + Join(fields) + "}";
    });
    return out;
  }

  static std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
  }

  std::mt19937 rng_;
};

TEST_F(KubeconfigParityTest, GeneratedSetsAgreeWithKubectl) {
  int count = 120;
  if (const char* env = std::getenv("TARVEX_KUBECONFIG_PARITY_CASES"); env != nullptr && *env != '\0') {
    count = std::max(1, std::atoi(env));
  }
  Generator gen(16);
  std::vector<Case> cases;
  for (int i = 0; i < count; ++i) cases.push_back(gen.Next(i));
  auto budget = std::chrono::seconds(count > 200 ? 900 : 120);
  auto outcomes = RunAll(cases, kubectl_, budget);
  int ran = 0, excluded = 0, agreed = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!outcomes[i]) continue;
    ++ran;
    const Outcome& o = *outcomes[i];
    if (o.kubectl.excluded) {
      ++excluded;
      continue;
    }
    if (o.Agree()) {
      ++agreed;
      continue;
    }
    std::string files;
    for (size_t f = 0; f < cases[i].files.size(); ++f)
      files += "--- f" + std::to_string(f) + "/config\n" + cases[i].files[f];
    ADD_FAILURE() << cases[i].name << (cases[i].explicit_path ? " (--kubeconfig)" : "")
                  << (cases[i].context.empty() ? "" : " --context=" + cases[i].context) << "\n"
                  << files << "  kubectl:   " << o.kubectl.Summary() << "\n"
                  << o.kubectl.output << "\n  tarvexctl: " << o.tarvex.Summary() << "\n"
                  << o.tarvex.output;
    for (const Observed* obs : {&o.kubectl, &o.tarvex}) {
      if (obs->server == 3) {
        EXPECT_EQ(obs->authorization, "") << cases[i].name;
      }
    }
  }
  RecordProperty("ran", ran);
  RecordProperty("excluded", excluded);
  RecordProperty("agreed", agreed);
  std::printf("kubeconfig parity: %d of %d sets ran, %d agreed, %d excluded (kubectl's prompt or fallback)\n",
              ran, count, agreed, excluded);
  EXPECT_EQ(ran, count) << "the time bound cut the run short";
}

}  // namespace
}  // namespace tarvex
