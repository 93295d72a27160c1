#pragma once

// The differential kubeconfig harness: the same kubeconfig files go to
// `kubectl get --raw /version` and to `tarvexctl health check`, each against
// fresh recording servers on loopback, and what each did is recorded: which
// server had the first request, its path prefix, what credentials arrived
// (Authorization, client certificate, Impersonate-User), whether the exec
// plugin ran, a SOCKS5 tunnel was used or refreshed OpenID tokens were
// written back - or that nothing reached any server.
//
// Kubeconfig texts may hold {S0}..{S3} (servers 0-2 speak TLS with the test
// CA's certificate and ask for client certificates, and are OpenID issuers
// trading refresh token "rt-1"; server 3 speaks plain HTTP), {CA} (the test
// CA as Base64), {SOCKS} (a SOCKS5 proxy), {HTTPSPROXY} (an HTTPS proxy
// with a certificate of the test CA), {BADPROXY} (one with a certificate of
// another CA), {HTTPPROXY} (a plain CONNECT proxy), the last three as
// 127.0.0.1:PORT, {LOOPNAME} (a name of this machine that is no loopback
// literal, so the environment's proxies apply to it; see LoopbackName),
// {N0}..{N3} (the servers by that name) and
// {HOME}. Each file's directory holds ca.crt, server.crt (the servers' own
// certificate), alice.crt/.key, bob.crt/.key, a token file "token" and exec
// plugins plugin-v1.sh, plugin-v1beta1.sh and plugin-env.sh (v1; records the
// PARITY_* entries of its environment as it got them, and every
// KUBERNETES_EXEC_INFO).
//
// A server path "/redirect/CODE/SCHEME/HOST:PORT/..." answers CODE with
// Location SCHEME://HOST:PORT/landed/...; a server that gets a "/landed"
// request is recorded.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvex::testing {

struct ParityCase {
  std::string name;
  std::vector<std::string> files = {};          // written to f0/config, f1/config, ...
  bool explicit_path = false;                   // --kubeconfig f0/config instead of KUBECONFIG
  bool missing_in_list = false;                 // a file in KUBECONFIG that does not exist
  std::string context = {};                     // --context
  std::map<std::string, std::string> env = {};  // more environment
};

struct Observed {
  bool refused = true;  // no request reached any server
  int server = -1;      // which server had the first request
  std::string prefix;   // the path before /version, /api or /apis
  std::string authorization;
  std::string client_cn;
  std::string impersonate;
  std::string encoding;  // the Accept-Encoding of the first request
  bool plugin_ran = false;
  std::string plugin_env;  // PARITY_* entries the plugin got, in order
  std::string exec_info;   // each KUBERNETES_EXEC_INFO it got, as canonical JSON
  bool via_socks = false;
  std::string via_proxy;  // "https proxy auth ..." or "http proxy auth ..."
  std::string landed;     // the servers that got a redirected request
  std::string refreshed;  // what a refresh wrote into the kubeconfig files
  std::string output;     // stdout and stderr, for the failure message
  // kubectl asked for a user name or fell back to http://localhost:8080,
  // neither of which is ours to copy.
  bool excluded = false;

  std::string Summary() const;
};

struct Outcome {
  Observed kubectl, tarvex;
  bool Agree() const { return kubectl.Summary() == tarvex.Summary(); }
};

// A difference we keep on purpose (docs/architecture.md): kubectl follows a
// redirect to another server, or sends the server URL's user and password
// over plain HTTP, where tarvexctl sends nothing.
bool KeptDifference(const Outcome& o);

// kubectl from PATH, or "" when there is none.
std::string KubectlPath();

// This machine's host name when it resolves to loopback only, else "".
std::string LoopbackName();

// Runs the cases on a few threads, stopping to start new ones after budget;
// a case that did not run has no outcome.
std::vector<std::optional<Outcome>> RunParityCases(const std::vector<ParityCase>& cases,
                                                   const std::string& kubectl, std::chrono::seconds budget);

// A JWT whose payload is {"exp": exp}; a client does not check signatures.
std::string JWT(long exp);

class KubeconfigParityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kubectl_ = KubectlPath();
    if (kubectl_.empty()) GTEST_SKIP() << "kubectl is not installed";
  }
  std::string kubectl_;
};

}  // namespace tarvex::testing
