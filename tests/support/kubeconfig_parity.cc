#include "support/kubeconfig_parity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "support/cert_gen.h"
#include "support/loopback_server.h"
#include "support/run_binary.h"
#include "util/base64.h"

namespace tarvex::testing {
namespace {

namespace fs = std::filesystem;

std::string FindKubectl() {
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
  CertKeyPair ca, server, alice, bob;
};

const Certs& TestCerts() {
  static const Certs certs = [] {
    Certs c;
    c.ca = *GenerateCA("parity-ca");
    CertRequest s;
    s.common_name = "127.0.0.1";
    s.ip_addresses = {"127.0.0.1"};
    s.dns_names = {"localhost"};
    s.server_auth = true;
    c.server = *IssueCert(c.ca, s);
    for (auto [name, out] : {std::pair{"alice", &c.alice}, std::pair{"bob", &c.bob}}) {
      CertRequest r;
      r.common_name = name;
      r.client_auth = true;
      *out = *IssueCert(c.ca, r);
    }
    return c;
  }();
  return certs;
}

std::string PathPrefix(std::string target) {
  target = target.substr(0, target.find('?'));
  for (const char* mark : {"/version", "/apis/", "/api/"}) {
    size_t at = target.find(mark);
    if (at != std::string::npos) return target.substr(0, at);
  }
  return target;
}

std::string RefreshedIDToken() { return JWT(4102444801); }

// Servers 0-2 speak TLS with the test CA's certificate (and ask for client
// certificates); server 3 speaks plain HTTP.
class Servers {
 public:
  static constexpr int kCount = 4;
  Servers() {
    for (int i = 0; i < kCount; ++i) {
      ServerOptions o;
      o.tls = i < 3;
      if (o.tls) {
        o.cert_pem = TestCerts().server.cert_pem;
        o.key_pem = TestCerts().server.key_pem;
        o.client_ca_pem = TestCerts().ca.cert_pem;
      }
      servers_.push_back(std::make_unique<LoopbackServer>(o, Answer));
      started_ = started_ && servers_.back()->Start().ok();
    }
    started_ = started_ && socks_.Start().ok();
  }
  bool ok() const { return started_; }
  std::string SocksURL() const { return socks_.Url(); }
  // Whether the SOCKS5 proxy was asked for a tunnel since Mark.
  bool ViaSocks() const { return socks_.Targets().size() > socks_mark_; }
  std::string Url(int i) const { return servers_[i]->Url(); }
  int Port(int i) const { return servers_[i]->Port(); }

  // Marks where the next run's requests begin.
  void Mark() {
    marks_.clear();
    for (const auto& s : servers_) marks_.push_back(s->Requests().size());
    socks_mark_ = socks_.Targets().size();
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
  // The API servers' answer to everything; each TLS server is also an OpenID
  // issuer whose token endpoint trades refresh token "rt-1" for new tokens.
  static RawResponse Answer(const RawRequest& req) {
    std::string path = req.target.substr(0, req.target.find('?'));
    std::string self = "https://" + req.headers.at("host");
    if (path == "/.well-known/openid-configuration") {
      return MakeResponse(200, R"({"issuer":")" + self + R"(","token_endpoint":")" + self + R"(/token"})");
    }
    if (path == "/token") {
      if (req.body.find("refresh_token=rt-1") == std::string::npos) {
        return MakeResponse(400, R"({"error":"invalid_grant"})");
      }
      return MakeResponse(
          200, R"({"access_token":"at","token_type":"Bearer","refresh_token":"rt-2","id_token":")" +
                   RefreshedIDToken() + R"("})");
    }
    if (PathPrefix(req.target) + "/version" == path) {
      return MakeResponse(200, R"({"major":"1","minor":"32","gitVersion":"v1.32.0"})");
    }
    return MakeResponse(404, R"({"kind":"Status","apiVersion":"v1","status":"Failure","code":404})");
  }

  std::vector<std::unique_ptr<LoopbackServer>> servers_;
  Socks5Proxy socks_;
  std::vector<size_t> marks_;
  size_t socks_mark_ = 0;
  bool started_ = true;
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
  replace("{SOCKS}", servers.SocksURL());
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

Observed Observe(const RunResult& run, const Servers& servers) {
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

// Runs one case through both tools, each with fresh files and servers.
Outcome RunCase(const ParityCase& c, const std::string& kubectl) {
  Outcome out;
  Servers servers;
  for (int tool = 0; tool < 2; ++tool) {
    TempDir dir;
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
    RunOptions opts;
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
    auto run = tool == 0 ? Run(kubectl, args, opts) : RunTarvex(args, opts);
    o = Observe(run, servers);
    o.via_socks = servers.ViaSocks();
    for (size_t i = 0; i < paths.size(); ++i) {
      if (fs::exists(fs::path(paths[i]).parent_path() / "plugin-ran")) o.plugin_ran = true;
      std::string text = ReadFile(paths[i]);
      if (text.find(RefreshedIDToken()) != std::string::npos && text.find("rt-2") != std::string::npos) {
        o.refreshed += "new tokens in f" + std::to_string(i) + ", ";
        struct stat st {};
        if (tool == 1 && ::stat(paths[i].c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
          o.refreshed += "readable by others, ";
        }
      }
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

}  // namespace

std::string Observed::Summary() const {
  if (refused) return std::string("refused") + (plugin_ran ? " after the plugin ran" : "");
  return std::string(plugin_ran ? "plugin ran, " : "") + (via_socks ? "via socks, " : "") + refreshed +
         "server " + std::to_string(server) + " prefix \"" + prefix + "\" auth \"" + authorization +
         "\" cert \"" + client_cn + "\" as \"" + impersonate + "\"";
}

std::string KubectlPath() { return FindKubectl(); }

std::string JWT(long exp) {
  auto b64url = [](const std::string& s) {
    std::string b = util::Base64Encode(s);
    while (!b.empty() && b.back() == '=') b.pop_back();
    for (auto& ch : b) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
    return b;
  };
  return b64url(R"({"alg":"none"})") + "." + b64url("{\"exp\":" + std::to_string(exp) + "}") + ".sig";
}

std::vector<std::optional<Outcome>> RunParityCases(const std::vector<ParityCase>& cases,
                                                   const std::string& kubectl, std::chrono::seconds budget) {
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

}  // namespace tarvex::testing
