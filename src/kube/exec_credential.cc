#include "kube/exec_credential.h"

#include <unistd.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

#include "kube/objects.h"
#include "util/duration.h"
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
  // The clock counts nanoseconds from 1970, so it holds 1678 to 2262: later
  // means never, earlier means long expired (multiplying such a stamp into
  // nanoseconds would wrap it into the clock's range as some other time).
  if (t >= std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point::max()) - 1) {
    return std::chrono::system_clock::time_point::max();
  }
  if (t <= std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point::min()) + 1) {
    return std::chrono::system_clock::time_point::min();
  }
  return std::chrono::system_clock::from_time_t(t);
}

// After the plugin exited, how long what it left running may hold its output.
constexpr std::chrono::milliseconds kOutputGrace{500};
// The longest a plugin that cannot prompt may run.
constexpr std::chrono::minutes kNonInteractiveBound{5};

// The plugin's environment as Go's os/exec builds it from the list: a name
// given again replaces its earlier value, each name kept where it last came.
std::vector<std::string> PluginEnvironment(std::vector<std::string> entries) {
  std::set<std::string> seen;
  std::vector<std::string> out;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    size_t eq = it->find('=', it->empty() ? 0 : 1);
    std::string name = it->substr(0, eq);
    if (!seen.insert(name).second) continue;
    out.push_back(std::move(*it));
  }
  std::reverse(out.begin(), out.end());
  return out;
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
    if (config.DisableCompression) cluster["disable-compression"] = true;
    // The cluster's "client.authentication.k8s.io/exec" extension, as it was
    // written; null without one, as kubectl sends it.
    json::value extension = nullptr;
    if (!config.ClusterExecConfig.empty()) {
      boost::system::error_code ec;
      extension = json::parse(config.ClusterExecConfig, ec);
      if (ec) extension = nullptr;
    }
    cluster["config"] = std::move(extension);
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
  std::vector<std::string> env = util::Environ();
  for (const auto& [k, v] : e.Env) env.push_back(k + "=" + v);
  env.push_back("KUBERNETES_EXEC_INFO=" + ExecInfo(config, interactive));
  spec.Env = PluginEnvironment(std::move(env));
  spec.Stdin = interactive ? util::ProcessInput::Inherit() : util::ProcessInput::Null();
  std::string output;
  // A credential is a few kilobytes; a plugin that writes without end is
  // stopped at the bound of the files we read.
  spec.Stdout = util::ProcessOutput::Text(&output, kMaxPluginOutput);
  // A plugin that has exited is done, whatever it left running with its
  // output open; one that cannot ask anything of the user has no reason to
  // take minutes. One that may prompt waits for the user, as in kubectl,
  // unless the connection must answer soon (shell completion), which does
  // not wait for a plugin that waits for someone, a browser login say.
  spec.OutputGrace = kOutputGrace;
  if (config.Timeout.count() > 0) {
    spec.Timeout = config.Timeout;
  } else if (!interactive) {
    spec.Timeout = kNonInteractiveBound;
    spec.TimeoutClock = config.Clock;
  }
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
  if (ran->TimedOut) {
    return util::Errorf(
        "exec: executable {} did not finish within {} and was stopped", e.Command,
        util::FormatDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(spec.Timeout)));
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
