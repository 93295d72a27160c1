#include "support/kubeconfig_parity.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "support/cert_gen.h"
#include "support/loopback_server.h"
#include "support/run_binary.h"
#include "support/tls_proxy.h"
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
  CertKeyPair ca, server, alice, bob, other_ca, stranger;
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
    c.other_ca = *GenerateCA("parity-other-ca");
    c.stranger = *IssueCert(c.other_ca, s);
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
    started_ = started_ && socks_.Start().ok() && https_proxy_.Start().ok() && bad_proxy_.Start().ok() &&
               http_proxy_.Start().ok();
  }
  bool ok() const { return started_; }
  std::string SocksURL() const { return socks_.Url(); }
  std::string HTTPSProxy() const { return "127.0.0.1:" + std::to_string(https_proxy_.Port()); }
  std::string BadProxy() const { return "127.0.0.1:" + std::to_string(bad_proxy_.Port()); }
  std::string HTTPProxy() const { return http_proxy_.Url().substr(std::string("http://").size()); }
  // Whether the SOCKS5 proxy was asked for a tunnel since Mark.
  bool ViaSocks() const { return socks_.Targets().size() > socks_mark_; }
  // Which HTTP proxy was asked first since Mark, with the credentials it saw.
  std::string ViaProxy() const {
    auto https = https_proxy_.AuthHeaders();
    if (https.size() > https_mark_) return "https proxy auth \"" + https[https_mark_] + "\"";
    auto http = http_proxy_.AuthHeaders();
    auto targets = http_proxy_.Targets();
    if (targets.size() > http_mark_) {
      return "http proxy auth \"" + (http.size() > http_auth_mark_ ? http[http_auth_mark_] : "") + "\"";
    }
    if (bad_proxy_.Handshakes() > bad_mark_) return "untrusted proxy";
    return "";
  }
  // Whether a proxy was asked for kubectl's default server since Mark.
  bool ProxiedDefaultServer() const {
    for (const auto& targets : {https_proxy_.Targets(), http_proxy_.Targets()}) {
      for (const auto& t : targets) {
        if (t.find("localhost:8080") != std::string::npos) return true;
      }
    }
    return false;
  }
  // The servers that got a redirected ("/landed") request since Mark.
  std::string Landed() const {
    std::string out;
    for (int i = 0; i < kCount; ++i) {
      auto reqs = servers_[i]->Requests();
      for (size_t r = marks_[i]; r < reqs.size(); ++r) {
        if (reqs[r].target.rfind("/landed", 0) == 0) {
          out += (out.empty() ? "" : ",") + std::to_string(i);
          break;
        }
      }
    }
    return out;
  }
  std::string Url(int i) const { return servers_[i]->Url(); }
  int Port(int i) const { return servers_[i]->Port(); }

  // Marks where the next run's requests begin.
  void Mark() {
    marks_.clear();
    for (const auto& s : servers_) marks_.push_back(s->Requests().size());
    socks_mark_ = socks_.Targets().size();
    https_mark_ = https_proxy_.AuthHeaders().size();
    http_mark_ = http_proxy_.Targets().size();
    http_auth_mark_ = http_proxy_.AuthHeaders().size();
    bad_mark_ = bad_proxy_.Handshakes();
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
    if (path.rfind("/redirect/", 0) == 0) {
      // /redirect/CODE/SCHEME/HOST:PORT/rest
      std::vector<std::string> parts;
      size_t at = 1;
      for (int i = 0; i < 4 && at != std::string::npos; ++i) {
        size_t next = req.target.find('/', at);
        parts.push_back(req.target.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? next : next + 1;
      }
      if (parts.size() == 4 && at != std::string::npos) {
        std::string location = parts[2] + "://" + parts[3] + "/landed/" + req.target.substr(at);
        return MakeResponse(std::atoi(parts[1].c_str()), "", "text/plain", {{"Location", location}});
      }
    }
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
  TLSProxy https_proxy_{TestCerts().server.cert_pem, TestCerts().server.key_pem};
  TLSProxy bad_proxy_{TestCerts().stranger.cert_pem, TestCerts().stranger.key_pem};
  ConnectProxy http_proxy_;
  std::vector<size_t> marks_;
  size_t socks_mark_ = 0, https_mark_ = 0, http_mark_ = 0, http_auth_mark_ = 0;
  int bad_mark_ = 0;
  bool started_ = true;
};

std::string Expand(std::string text, const Servers& servers, const std::string& home) {
  auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  for (int i = 0; i < Servers::kCount; ++i) {
    replace("{S" + std::to_string(i) + "}", "127.0.0.1:" + std::to_string(servers.Port(i)));
    replace("{N" + std::to_string(i) + "}", LoopbackName() + ":" + std::to_string(servers.Port(i)));
  }
  replace("{CA}", util::Base64Encode(TestCerts().ca.cert_pem));
  replace("{HOME}", home);
  replace("{SOCKS}", servers.SocksURL());
  replace("{HTTPSPROXY}", servers.HTTPSProxy());
  replace("{BADPROXY}", servers.BadProxy());
  replace("{HTTPPROXY}", servers.HTTPProxy());
  replace("{LOOPNAME}", LoopbackName());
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
  WriteFile(dir / "server.crt", c.server.cert_pem);
  WriteFile(dir / "token", "file-token-" + std::to_string(index) + "\n");
  // The environment block as the plugin was started with it (a shell would
  // fold names given twice into one): /proc/$$/environ.
  WriteFile(dir / "plugin-env.sh",
            "#!/bin/sh\nd=\"$(dirname \"$0\")\"\ntouch \"$d/plugin-ran\"\n"
            "tr '\\000' '\\n' < /proc/$$/environ | grep '^PARITY_' > \"$d/plugin-env\"\n"
            "tr '\\000' '\\n' < /proc/$$/environ | grep '^KUBERNETES_EXEC_INFO=' > \"$d/plugin-info\"\n"
            "echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\","
            "\"status\":{\"token\":\"exec-token-" +
                std::to_string(index) + "\"}}'\n",
            0700);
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

// Objects with their keys sorted, so two writers' orders compare equal.
boost::json::value Sorted(const boost::json::value& v) {
  if (v.is_array()) {
    boost::json::array out;
    for (const auto& e : v.as_array()) out.push_back(Sorted(e));
    return out;
  }
  if (!v.is_object()) return v;
  std::vector<std::string> keys;
  for (const auto& kv : v.as_object()) keys.emplace_back(kv.key());
  std::sort(keys.begin(), keys.end());
  boost::json::object out;
  for (const auto& k : keys) out[k] = Sorted(v.as_object().at(k));
  return out;
}

std::string CanonicalJSON(const std::string& text) {
  boost::system::error_code ec;
  auto v = boost::json::parse(text, ec);
  if (ec) return text;
  return boost::json::serialize(Sorted(v));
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
    o.encoding = header("accept-encoding");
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
                             "KUBERNETES_SERVICE_HOST", "KUBERNETES_SERVICE_PORT", "REQUEST_METHOD"}) {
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
    o.via_proxy = servers.ViaProxy();
    o.landed = servers.Landed();
    for (size_t i = 0; i < paths.size(); ++i) {
      fs::path d = fs::path(paths[i]).parent_path();
      if (fs::exists(d / "plugin-ran")) o.plugin_ran = true;
      if (fs::exists(d / "plugin-env")) {
        std::stringstream lines(ReadFile((d / "plugin-env").string()));
        for (std::string line; std::getline(lines, line);) o.plugin_env += line + ";";
      }
      if (fs::exists(d / "plugin-info")) {
        std::stringstream lines(ReadFile((d / "plugin-info").string()));
        for (std::string line; std::getline(lines, line);)
          o.exec_info += CanonicalJSON(line.substr(line.find('=') + 1)) + " ";
      }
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
                   o.output.find("localhost:8080") != std::string::npos || servers.ProxiedDefaultServer();
    }
  }
  return out;
}

}  // namespace

std::string Observed::Summary() const {
  std::string plugin;
  if (plugin_ran) {
    plugin = "plugin ran";
    if (!plugin_env.empty()) plugin += " with env \"" + plugin_env + "\"";
    if (!exec_info.empty()) plugin += " with exec info " + exec_info;
  }
  std::string proxy = via_proxy.empty() ? "" : "via " + via_proxy + ", ";
  if (refused) {
    return std::string("refused") + (plugin_ran ? " after the " + plugin : "") +
           (via_proxy.empty() ? "" : " " + proxy);
  }
  return (plugin_ran ? plugin + ", " : "") + (via_socks ? "via socks, " : "") + proxy + refreshed +
         "server " + std::to_string(server) + " prefix \"" + prefix + "\" auth \"" + authorization +
         "\" cert \"" + client_cn + "\" as \"" + impersonate + "\" encoding \"" + encoding + "\"" +
         (landed.empty() ? "" : " landed on " + landed);
}

bool KeptDifference(const Outcome& o) {
  const Observed& k = o.kubectl;
  const Observed& t = o.tarvex;
  if (t.output.find("not followed: only redirects to the same scheme, host and port are followed") !=
      std::string::npos) {
    return !k.landed.empty() && t.landed.empty();
  }
  // Over plain HTTP only kubectl sends the URL's credentials.
  if (k.server == 3 && t.server == 3 && k.authorization.rfind("Basic ", 0) == 0 && t.authorization.empty()) {
    Observed same = k;
    same.authorization.clear();
    return same.Summary() == t.Summary();
  }
  return false;
}

std::string KubectlPath() { return FindKubectl(); }

std::string LoopbackName() {
  static const std::string name = [] {
    char buf[256] = {};
    if (::gethostname(buf, sizeof(buf) - 1) != 0 || buf[0] == '\0') return std::string();
    std::string host = buf;
    if (host == "localhost" || host.find_first_not_of("0123456789.:") == std::string::npos)
      return std::string();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return std::string();
    bool loopback = res != nullptr;
    for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
      auto* a = reinterpret_cast<sockaddr_in*>(p->ai_addr);
      loopback = loopback && (ntohl(a->sin_addr.s_addr) >> 24) == 127;
    }
    ::freeaddrinfo(res);
    return loopback ? host : std::string();
  }();
  return name;
}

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
