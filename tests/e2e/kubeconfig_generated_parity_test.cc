// Generated kubeconfig sets (1-4 files, names reused across files, fields
// missing) from a fixed seed, run through kubectl and tarvexctl against the
// same recording servers (support/kubeconfig_parity.h): they must agree on
// every set but those where kubectl prompts for a user name or falls back to
// http://localhost:8080, and those where it does what we refuse on purpose
// (KeptDifference).
//
// TARVEX_KUBECONFIG_PARITY_CASES sets how many sets are generated: the
// default run takes a sample of 100; 800 is the full run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/kubeconfig_parity.h"

namespace tarvex::testing {
namespace {

// Random kubeconfig sets from a fixed seed.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  ParityCase Next(int n) {
    ParityCase c;
    c.name = "generated #" + std::to_string(n);
    int files = Pick(4) + 1;
    for (int f = 0; f < files; ++f) c.files.push_back(File());
    int how = Pick(10);
    c.explicit_path = how < 2;
    c.missing_in_list = files > 1 && how == 2;
    if (how >= 8) c.context = Name();
    // A default server keeps kubectl from its localhost:8080 fallback.
    if (Chance(60)) c.env["KUBERNETES_MASTER"] = Chance(50) ? "http://{S3}" : "https://{S2}";
    // The proxy environment, under CGI now and then (loopback servers are
    // never proxied from the environment, but HTTP_PROXY under CGI is
    // refused all the same).
    if (Chance(10)) c.env["HTTPS_PROXY"] = Chance(50) ? "https://{HTTPSPROXY}" : "http://{HTTPPROXY}";
    if (Chance(10)) c.env["HTTP_PROXY"] = "http://{HTTPPROXY}";
    if (Chance(8)) c.env["REQUEST_METHOD"] = "GET";
    return c;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  std::string Name() { return std::string(1, static_cast<char>('a' + Pick(2))); }

  std::string Cluster() {
    if (Chance(8)) return "null";
    std::vector<std::string> fields;
    switch (Pick(10)) {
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
      case 7: {
        // Credentials in the URL, and redirects (to the same server, or,
        // a difference we keep, to another or to plain HTTP).
        static const char* const kServers[] = {"https://uu:pp@{S0}",
                                               "http://uu:pp@{S3}",
                                               "https://{S0}/redirect/307/https/{S0}",
                                               "https://{S1}/redirect/302/https/{S1}/pfx",
                                               "https://{S0}/redirect/302/https/{S2}",
                                               "https://{S0}/redirect/307/http/{S3}"};
        fields.push_back(std::string("server: \"") + kServers[Pick(6)] + "\"");
        break;
      }
      default:
        break;  // no server
    }
    switch (Pick(6)) {
      case 0:
      case 1:
        fields.push_back("certificate-authority: ca.crt");
        break;
      case 5:
        fields.push_back("certificate-authority: server.crt");  // the server's own, pinned
        break;
      case 2:
        fields.push_back("certificate-authority-data: {CA}");
        break;
      case 3: {
        // Spelled as YAML 1.1 allows, or wrongly typed.
        static const char* const kSpellings[] = {"true", "Yes", "on", "y", "\"true\"", "1", "false", "Off"};
        fields.push_back(std::string("insecure-skip-tls-verify: ") + kSpellings[Pick(8)]);
        break;
      }
      default:
        break;
    }
    if (Chance(12)) {
      static const char* const kNames[] = {"wrong.example", "localhost", "localhost."};
      fields.push_back(std::string("tls-server-name: ") + kNames[Pick(3)]);
    }
    if (Chance(15)) {
      static const char* const kProxies[] = {"https://{HTTPSPROXY}",     "https://pu@{HTTPSPROXY}",
                                             "https://{BADPROXY}",       "http://pu@{HTTPPROXY}",
                                             "http://pu:pw@{HTTPPROXY}", "{SOCKS}"};
      fields.push_back(std::string("proxy-url: \"") + kProxies[Pick(6)] + "\"");
    }
    if (Chance(10)) fields.push_back("disable-compression: true");
    if (Chance(10)) {
      fields.push_back("extensions: [{name: client.authentication.k8s.io/exec, extension: {audience: a" +
                       std::to_string(Pick(3)) + ", scopes: [x, y]}}]");
    }
    if (Chance(3)) fields.push_back("server: 6443");
    return "{" + Join(fields) + "}";
  }

  std::string User() {
    if (Chance(5)) return "null";
    std::vector<std::string> fields;
    switch (Pick(8)) {
      case 0:
        // Now and then a token that is no text.
        fields.push_back(Chance(10) ? "token: " + std::to_string(Pick(100000))
                                    : "token: tok-" + std::to_string(Pick(100)));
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
        if (Chance(50)) {
          fields.push_back(
              "exec: {apiVersion: client.authentication.k8s.io/v1, command: ./plugin-v1.sh, "
              "interactiveMode: Never}");
        } else {
          // The plugin that records its environment and KUBERNETES_EXEC_INFO.
          std::string env;
          for (int i = Pick(4); i > 0; --i) {
            static const char* const kNames[] = {"PARITY_A", "PARITY_B", "KUBERNETES_EXEC_INFO"};
            env += std::string(env.empty() ? "" : ", ") + "{name: " + kNames[Pick(3)] + ", value: v" +
                   std::to_string(Pick(3)) + "}";
          }
          fields.push_back(
              "exec: {apiVersion: client.authentication.k8s.io/v1, command: ./plugin-env.sh, "
              "interactiveMode: Never, env: [" +
              env + "], provideClusterInfo: " + (Chance(70) ? "true" : "false") + "}");
        }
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
      if (Chance(92)) fields.push_back("user: " + Name());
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

// The sets are generated as one sequence and compared in kParts slices, one
// test each, so that a sharded run spreads them over several processes.
constexpr int kParts = 4;

class GeneratedParityTest : public KubeconfigParityTest, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratedParityTest, GeneratedSetsAgreeWithKubectl) {
  int total = 100;
  if (const char* env = std::getenv("TARVEX_KUBECONFIG_PARITY_CASES"); env != nullptr && *env != '\0') {
    total = std::max(1, std::atoi(env));
  }
  const int part = GetParam();
  const int first = total * part / kParts, end = total * (part + 1) / kParts;
  const int count = end - first;
  Generator gen(16);
  std::vector<ParityCase> cases;
  for (int i = 0; i < end; ++i) {
    ParityCase c = gen.Next(i);
    if (i >= first) cases.push_back(std::move(c));
  }
  auto budget = std::chrono::seconds(total > 200 ? 900 : 120);
  auto outcomes = RunParityCases(cases, kubectl_, budget);
  int ran = 0, excluded = 0, agreed = 0, prompted = 0, kept = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!outcomes[i]) continue;
    ++ran;
    const Outcome& o = *outcomes[i];
    if (o.kubectl.excluded) {
      ++excluded;
      if (o.kubectl.output.find("Please enter Username") != std::string::npos) ++prompted;
      continue;
    }
    if (o.Agree()) {
      ++agreed;
      continue;
    }
    if (KeptDifference(o)) {
      ++kept;
      continue;
    }
    std::string files;
    for (size_t f = 0; f < cases[i].files.size(); ++f)
      files += "--- f" + std::to_string(f) + "/config\n" + cases[i].files[f];
    for (const auto& [k, v] : cases[i].env) files += k + "=" + v + "\n";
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
  RecordProperty("kept", kept);
  std::printf(
      "kubeconfig parity, sets %d-%d: %d of %d ran, %d agreed, %d kept differences, %d excluded (%d "
      "kubectl's prompt, %d its fallback)\n",
      first, end - 1, ran, count, agreed, kept, excluded, prompted, excluded - prompted);
  EXPECT_EQ(ran, count) << "the time bound cut the run short";
}

INSTANTIATE_TEST_SUITE_P(Slices, GeneratedParityTest, ::testing::Range(0, kParts),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "part" + std::to_string(info.param + 1) + "of" + std::to_string(kParts);
                         });

}  // namespace
}  // namespace tarvex::testing
