#include "kube/exec_credential.h"

#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

#include "kube/objects.h"
#include "util/process.h"
#include "util/read_file.h"

namespace tarvex::kube {
namespace json = boost::json;

namespace {

constexpr size_t kMaxPluginOutput = util::kMaxInputFileBytes;

constexpr const char* kInstallHelp =
    "\n\nIt looks like you are trying to use a client-go credential plugin that is not installed.\n\n"
    "To learn more about this feature, consult the documentation available at:\n"
    "      "
    "https://kubernetes.io/docs/reference/access-authn-authz/authentication/#client-go-credential-plugins";

std::optional<std::chrono::system_clock::time_point> ParseRFC3339(const std::string& text) {
  struct tm tm {};
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (rest == nullptr) return std::nullopt;
  if (*rest == '.') {
    ++rest;
    while (*rest >= '0' && *rest <= '9') ++rest;
  }
  long offset = 0;
  if (*rest == '+' || *rest == '-') {
    int hh = 0, mm = 0;
    if (sscanf(rest + 1, "%d:%d", &hh, &mm) != 2) return std::nullopt;
    offset = (hh * 3600 + mm * 60) * (*rest == '-' ? -1 : 1);
  } else if (*rest != 'Z' && *rest != 'z') {
    return std::nullopt;
  }
  time_t t = timegm(&tm) - offset;
  // The clock counts nanoseconds and ends in 2262; later means never.
  if (t >= std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point::max()) - 1) {
    return std::chrono::system_clock::time_point::max();
  }
  return std::chrono::system_clock::from_time_t(t);
}

// True the first time a missing plugin is reported in this process.
bool FirstMissingReport(const std::string& command) {
  static std::mutex mu;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(mu);
  return reported.insert(command).second;
}

std::string ExecInfo(const RestConfig& config, bool interactive) {
  const ExecConfig& e = *config.Exec;
  json::object spec;
  spec["interactive"] = interactive;
  if (e.ProvideClusterInfo) {
    json::object cluster;
    cluster["server"] = config.ClusterServer;
    if (!config.TLS.ServerName.empty()) cluster["tls-server-name"] = config.TLS.ServerName;
    if (config.TLS.Insecure) cluster["insecure-skip-tls-verify"] = true;
    if (!config.ClusterCAData.empty())
      cluster["certificate-authority-data"] = Base64Encode(config.ClusterCAData);
    if (!config.ProxyURL.empty()) cluster["proxy-url"] = config.ProxyURL;
    spec["cluster"] = std::move(cluster);
  }
  json::object cred;
  cred["kind"] = "ExecCredential";
  cred["apiVersion"] = e.APIVersion;
  cred["spec"] = std::move(spec);
  return json::serialize(cred);
}

}  // namespace

util::Result<ExecCredential> RunExecPlugin(const RestConfig& config) {
  const ExecConfig& e = *config.Exec;
  bool tty = isatty(STDIN_FILENO) == 1;
  bool interactive = e.InteractiveMode != "Never" && tty;
  if (e.InteractiveMode == "Always" && !tty) {
    return util::Error::New("exec plugin cannot support interactive mode: standard input is not a terminal");
  }

  util::ProcessSpec spec;
  spec.Program = e.Command;
  spec.Args = e.Args;
  std::vector<std::string> env;
  for (std::string& entry : util::Environ()) {
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = name == "KUBERNETES_EXEC_INFO";
    for (const auto& [k, v] : e.Env) overridden = overridden || k == name;
    if (!overridden) env.push_back(std::move(entry));
  }
  for (const auto& [k, v] : e.Env) env.push_back(k + "=" + v);
  env.push_back("KUBERNETES_EXEC_INFO=" + ExecInfo(config, interactive));
  spec.Env = std::move(env);
  spec.Stdin = interactive ? util::ProcessInput::Inherit() : util::ProcessInput::Null();
  std::string output;
  // A credential is a few kilobytes; a plugin that writes without end is
  // stopped at the bound of the files we read.
  spec.Stdout = util::ProcessOutput::Text(&output, kMaxPluginOutput);
  // A connection that must answer soon (shell completion) does not wait for
  // a plugin that waits for someone, a browser login say.
  spec.Timeout = config.Timeout;
  auto ran = util::RunProcess(spec);
  if (!ran.ok()) {
    const auto* start = ran.error().As<util::ExecErrorDetail>();
    if (start != nullptr && start->NotFound()) {
      std::string text = "exec: executable " + e.Command + " not found";
      // Every request of a run fails the same way, and a command such as
      // `health check` reports each; the help is worth reading once.
      if (FirstMissingReport(e.Command)) {
        text += kInstallHelp;
        if (!e.InstallHint.empty()) text += "\n\n" + e.InstallHint;
      }
      return util::Error::New(text);
    }
    return util::Wrapf(ran.error(), "exec: {}");
  }
  if (ran->Code != 0) {
    return util::Errorf("exec: executable {} failed with exit code {}", e.Command, ran->Code);
  }

  boost::system::error_code ec;
  json::value v = json::parse(output, ec);
  if (ec || !v.is_object())
    return util::Errorf("decoding stdout: couldn't get version/kind; json parse error: {}",
                        ec ? ec.message() : "not an object");
  const json::object& obj = v.get_object();
  std::string version = StringField(obj, {"apiVersion"});
  if (version != e.APIVersion) {
    return util::Errorf("exec plugin is configured to use API version {}, plugin returned version {}",
                        e.APIVersion, version);
  }
  const json::value* st = obj.if_contains("status");
  if (st == nullptr || !st->is_object()) return util::Error::New("exec plugin didn't return a status field");
  const json::object& s = st->get_object();
  ExecCredential cred;
  cred.Token = StringField(s, {"token"});
  cred.ClientCertificatePEM = StringField(s, {"clientCertificateData"});
  cred.ClientKeyPEM = StringField(s, {"clientKeyData"});
  if (cred.Token.empty() && cred.ClientCertificatePEM.empty() && cred.ClientKeyPEM.empty()) {
    return util::Error::New("exec plugin didn't return a token or cert/key pair");
  }
  if (cred.ClientCertificatePEM.empty() != cred.ClientKeyPEM.empty()) {
    return util::Error::New("exec plugin returned only certificate or key, not both");
  }
  if (std::string exp = StringField(s, {"expirationTimestamp"}); !exp.empty()) {
    cred.Expiry = ParseRFC3339(exp);
    if (!cred.Expiry) return util::Errorf("parsing expirationTimestamp {:?}: invalid time", exp);
  }
  return cred;
}

}  // namespace tarvex::kube
