#include "kube/kubeconfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "kube/home_directory.h"
#include "kube/kubeconfig_decode.h"
#include "kube/objects.h"
#include "kube/server_url.h"
#include "transport/url.h"
#include "util/error_list.h"
#include "util/read_file.h"

namespace tarvex::kube {
namespace fs = std::filesystem;

namespace {

std::string Lower1(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// The hint is printed to the terminal: escape sequences in a kubeconfig
// must not reach it.
std::string WithoutControlCodes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {
      // ESC [ params final-byte (CSI) or ESC and one more byte.
      if (i + 1 < text.size() && text[i + 1] == '[') {
        i += 2;
        while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
      } else {
        ++i;
      }
      continue;
    }
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) continue;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Why the Go client would not take a cluster's proxy-url, if it would not.
std::optional<std::string> ProxyURLError(const std::string& url) {
  size_t sep = url.find("://");
  std::string scheme = sep == std::string::npos ? "" : url.substr(0, sep);
  for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (scheme != "http" && scheme != "https" && scheme != "socks5") {
    return "unsupported scheme \"" + scheme + "\", must be http, https, or socks5";
  }
  return std::nullopt;
}

}  // namespace

util::Result<KubeConfig> LoadKubeConfigFile(const std::string& path) {
  auto fail = [&](const util::Error& e) {
    return util::Wrapf(e, "error loading config file \"{}\": {}", path);
  };
  auto text = util::ReadFile(path);
  if (!text.ok()) return fail(text.error());
  fs::path dir = fs::absolute(fs::path(path)).parent_path();
  auto cfg = DecodeKubeConfig(*text, dir.string());
  if (!cfg.ok()) return fail(cfg.error());
  for (auto& [name, user] : cfg->Users) user.LocationOfOrigin = path;
  return cfg;
}

void MergeKubeConfig(KubeConfig& into, const KubeConfig& from) {
  into.Clusters.insert(from.Clusters.begin(), from.Clusters.end());
  into.Users.insert(from.Users.begin(), from.Users.end());
  into.Contexts.insert(from.Contexts.begin(), from.Contexts.end());
  if (into.CurrentContext.empty()) into.CurrentContext = from.CurrentContext;
}

LoadingRules DefaultLoadingRules() {
  LoadingRules rules;
  const char* env = std::getenv("KUBECONFIG");
  if (env != nullptr && *env != '\0') {
    std::set<std::string> seen;
    std::string list = env;
    size_t pos = 0;
    while (pos <= list.size()) {
      size_t colon = list.find(':', pos);
      std::string item = list.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
      pos = colon == std::string::npos ? list.size() + 1 : colon + 1;
      if (item.empty() || !seen.insert(item).second) continue;
      rules.Precedence.push_back(item);
    }
    return rules;
  }
  rules.Precedence.push_back((fs::path(HomeDirectory()) / ".kube" / "config").string());
  return rules;
}

util::Result<RestConfig> InClusterConfig(const InClusterEnvironment& env) {
  const char* host = std::getenv("KUBERNETES_SERVICE_HOST");
  const char* port = std::getenv("KUBERNETES_SERVICE_PORT");
  if (host == nullptr || *host == '\0' || port == nullptr || *port == '\0') {
    return util::Error::New(
        "unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and KUBERNETES_SERVICE_PORT must "
        "be defined");
  }
  std::string h = host;
  if (h.find(':') != std::string::npos) h = "[" + h + "]";
  RestConfig cfg;
  cfg.Host = "https://" + h + ":" + port;
  std::string token_file = (fs::path(env.ServiceAccountDir) / "token").string();
  TARVEX_ASSIGN_OR_RETURN(auto token, util::ReadFile(token_file));
  cfg.BearerToken = token;
  cfg.BearerTokenFile = token_file;
  std::string ca_file = (fs::path(env.ServiceAccountDir) / "ca.crt").string();
  struct stat st {};
  if (::stat(ca_file.c_str(), &st) == 0) cfg.TLS.CAFile = ca_file;
  cfg.ClusterServer = cfg.Host;
  return cfg;
}

namespace {

bool InClusterPossible(const InClusterEnvironment& env) {
  const char* host = std::getenv("KUBERNETES_SERVICE_HOST");
  const char* port = std::getenv("KUBERNETES_SERVICE_PORT");
  if (host == nullptr || *host == '\0' || port == nullptr || *port == '\0') return false;
  struct stat st {};
  std::string token_file = (fs::path(env.ServiceAccountDir) / "token").string();
  return ::stat(token_file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

const util::Error& ErrEmptyConfig() {
  static const util::Error err = util::Error::New(
      "invalid configuration: no configuration has been provided, try setting KUBERNETES_MASTER environment "
      "variable");
  return err;
}

bool Readable(const std::string& path, std::string* why) {
  std::ifstream in(path);
  if (in) return true;
  *why = "open " + path + ": " + Lower1(std::strerror(errno));
  return false;
}

// The checks of a context's user and cluster that kubectl runs before it
// connects, with its messages.
std::vector<util::Error> Validate(const std::string& user_name, const KubeUser& u,
                                  const std::string& cluster_name, const KubeCluster* c) {
  std::vector<util::Error> errs;
  std::string why;
  std::vector<std::string> methods;
  if (!u.Token.empty()) methods.push_back("token");
  if (!u.Username.empty() || !u.Password.empty()) methods.push_back("basicAuth");
  if (!u.ClientCertificate.empty() || !u.ClientCertificateData.empty()) {
    if (!u.ClientCertificate.empty() && !u.ClientCertificateData.empty()) {
      errs.push_back(util::Errorf(
          "client-cert-data and client-cert are both specified for {}. client-cert-data will override.",
          user_name));
    }
    if (!u.ClientKey.empty() && !u.ClientKeyData.empty()) {
      errs.push_back(util::Errorf(
          "client-key-data and client-key are both specified for {}; client-key-data will override",
          user_name));
    }
    if (u.ClientKey.empty() && u.ClientKeyData.empty()) {
      errs.push_back(
          util::Errorf("client-key-data or client-key must be specified for {} to use the clientCert "
                       "authentication method.",
                       user_name));
    }
    if (!u.ClientCertificate.empty() && !Readable(u.ClientCertificate, &why)) {
      errs.push_back(util::Errorf("unable to read client-cert {} for {} due to {}", u.ClientCertificate,
                                  user_name, why));
    }
    if (!u.ClientKey.empty() && !Readable(u.ClientKey, &why)) {
      errs.push_back(
          util::Errorf("unable to read client-key {} for {} due to {}", u.ClientKey, user_name, why));
    }
  }
  if (u.Exec) {
    const ExecConfig& e = *u.Exec;
    if (u.AuthProvider) {
      errs.push_back(util::Errorf("authProvider cannot be provided in combination with an exec plugin for {}",
                                  user_name));
    }
    if (e.Command.empty())
      errs.push_back(
          util::Errorf("command must be specified for {} to use exec authentication plugin", user_name));
    if (e.APIVersion.empty())
      errs.push_back(
          util::Errorf("apiVersion must be specified for {} to use exec authentication plugin", user_name));
    for (const auto& [k, v] : e.Env) {
      if (k.empty())
        errs.push_back(util::Errorf(
            "env variable name must be specified for {} to use exec authentication plugin", user_name));
    }
    if (e.InteractiveMode.empty()) {
      // Only the older plugin versions default to IfAvailable.
      if (e.APIVersion != "client.authentication.k8s.io/v1beta1" &&
          e.APIVersion != "client.authentication.k8s.io/v1alpha1") {
        errs.push_back(util::Errorf(
            "interactiveMode must be specified for {} to use exec authentication plugin", user_name));
      }
    } else if (e.InteractiveMode != "Never" && e.InteractiveMode != "IfAvailable" &&
               e.InteractiveMode != "Always") {
      errs.push_back(util::Errorf("invalid interactiveMode for {}: \"{}\"", user_name, e.InteractiveMode));
    }
  }
  if (methods.size() > 1) {
    std::string found;
    for (const auto& m : methods) found += (found.empty() ? "" : " ") + m;
    errs.push_back(
        util::Errorf("more than one authentication method found for {}; found [{}], only one is allowed",
                     user_name, found));
  }
  const ImpersonationConfig& as = u.Impersonate;
  if ((!as.UID.empty() || !as.Groups.empty() || !as.Extra.empty()) && as.UserName.empty()) {
    errs.push_back(
        util::Errorf("requesting uid, groups or user-extra for {} without impersonating a user", user_name));
  }
  bool empty_cluster = c == nullptr || (c->Server.empty() && c->CertificateAuthority.empty() &&
                                        c->CertificateAuthorityData.empty() && !c->InsecureSkipTLSVerify &&
                                        c->TLSServerName.empty() && c->ProxyURL.empty() &&
                                        !c->DisableCompression && c->ExecExtension.empty());
  if (empty_cluster) {
    errs.push_back(util::Error::New("cluster has no server defined"));
  } else {
    if (c->Server.empty()) {
      errs.push_back(cluster_name.empty() ? util::Error::New("default cluster has no server defined")
                                          : util::Errorf("no server found for cluster \"{}\"", cluster_name));
    }
    if (!c->ProxyURL.empty()) {
      if (auto proxy = ProxyURLError(c->ProxyURL)) {
        errs.push_back(util::Errorf("invalid 'proxy-url' {:?} for cluster {:?}: {}",
                                    transport::RedactedURL(c->ProxyURL), cluster_name, *proxy));
      }
    }
    if (!c->CertificateAuthority.empty() && !c->CertificateAuthorityData.empty()) {
      errs.push_back(
          util::Errorf("certificate-authority-data and certificate-authority are both specified for {}. "
                       "certificate-authority-data will override.",
                       cluster_name));
    }
    if (!c->CertificateAuthority.empty() && !Readable(c->CertificateAuthority, &why)) {
      errs.push_back(util::Errorf("unable to read certificate-authority {} for {} due to {}",
                                  c->CertificateAuthority, cluster_name, why));
    }
  }
  return errs;
}

}  // namespace

util::Result<RestConfig> ResolveRestConfig(const LoadingRules& rules, const ConfigOverrides& overrides,
                                           const InClusterEnvironment& in_cluster) {
  KubeConfig cfg;
  if (!rules.ExplicitPath.empty()) {
    TARVEX_ASSIGN_OR_RETURN(auto loaded, LoadKubeConfigFile(rules.ExplicitPath));
    cfg = std::move(loaded);
  } else {
    for (const auto& path : rules.Precedence) {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) continue;  // missing files are skipped
      TARVEX_ASSIGN_OR_RETURN(auto loaded, LoadKubeConfigFile(path));
      MergeKubeConfig(cfg, loaded);
    }
  }

  std::string context_name = overrides.CurrentContext.empty() ? cfg.CurrentContext : overrides.CurrentContext;
  const KubeContext* ctx = nullptr;
  if (auto it = cfg.Contexts.find(context_name); it != cfg.Contexts.end()) ctx = &it->second;
  if (ctx == nullptr && !overrides.CurrentContext.empty()) {
    return util::Errorf("context \"{}\" does not exist", overrides.CurrentContext);
  }
  std::vector<util::Error> errs;
  if (ctx == nullptr && !context_name.empty()) {
    errs.push_back(util::Errorf("context was not found for specified context: {}", context_name));
  }
  std::string user_name = ctx ? ctx->User : "";
  std::string cluster_name = ctx ? ctx->Cluster : "";
  KubeUser user;
  if (auto it = cfg.Users.find(user_name); it != cfg.Users.end()) user = it->second;
  // A cluster starts from the defaults (KUBERNETES_MASTER's server), which
  // its own fields override.
  std::optional<KubeCluster> cluster;
  if (!overrides.DefaultServer.empty()) cluster.emplace().Server = overrides.DefaultServer;
  if (auto it = cfg.Clusters.find(cluster_name); it != cfg.Clusters.end()) {
    std::string fallback = cluster ? cluster->Server : "";
    cluster = it->second;
    if (cluster->Server.empty()) cluster->Server = fallback;
  }
  auto more = Validate(user_name, user, cluster_name, cluster ? &*cluster : nullptr);
  // Without its context there is no cluster to speak of: the missing
  // context is the one reason given.
  if (ctx == nullptr && !errs.empty()) {
    std::erase_if(more, [](const util::Error& e) { return e.Message() == "cluster has no server defined"; });
  }
  errs.insert(errs.end(), more.begin(), more.end());

  if (!errs.empty()) {
    bool empty = errs.size() == 1 && errs[0].Message() == "cluster has no server defined";
    // Nothing usable in the files: a process inside a cluster uses its
    // service account instead.
    if (empty && InClusterPossible(in_cluster)) return InClusterConfig(in_cluster);
    if (empty) return ErrEmptyConfig();
    util::ErrorList list(errs.begin(), errs.end());
    auto agg = util::Aggregate(list);
    return util::Wrapf(agg.error(), "invalid configuration: {}");
  }
  // Only the defaults: the pod's account, if there is one, is more specific.
  bool own_cluster = cfg.Clusters.count(cluster_name) != 0 && cfg.Clusters.at(cluster_name).Server != "";
  if (!own_cluster && !cfg.Users.count(user_name) && InClusterPossible(in_cluster)) {
    return InClusterConfig(in_cluster);
  }

  RestConfig rc;
  rc.Host = CleanServerURL(cluster->Server);
  rc.ProxyURL = cluster->ProxyURL;
  rc.DisableCompression = cluster->DisableCompression;
  rc.ClusterExecConfig = cluster->ExecExtension;
  rc.Impersonate = user.Impersonate;
  // The user's credentials and the cluster's certificate settings are only
  // read for a TLS connection: nothing secret goes out in the clear.
  if (IsTransportTLS(rc.Host)) {
    rc.TLS.Insecure = cluster->InsecureSkipTLSVerify;
    rc.TLS.ServerName = cluster->TLSServerName;
    rc.TLS.CAFile = cluster->CertificateAuthority;
    rc.TLS.CAData = cluster->CertificateAuthorityData;
    rc.ClusterCAData = cluster->CertificateAuthorityData;
    if (!user.ClientCertificate.empty() || !user.ClientCertificateData.empty()) {
      rc.TLS.CertFile = user.ClientCertificate;
      rc.TLS.CertData = user.ClientCertificateData;
      rc.TLS.KeyFile = user.ClientKey;
      rc.TLS.KeyData = user.ClientKeyData;
    }
    rc.BearerToken = user.Token;
    rc.BearerTokenFile = user.TokenFile;
    if (user.Token.empty() && !user.TokenFile.empty()) {
      TARVEX_ASSIGN_OR_RETURN(auto token, util::ReadFile(user.TokenFile));
      rc.BearerToken = token;
    }
    rc.Username = user.Username;
    rc.Password = user.Password;
    rc.Exec = user.Exec;
    if (rc.Exec) {
      if (rc.Exec->InteractiveMode.empty()) rc.Exec->InteractiveMode = "IfAvailable";
      rc.Exec->InstallHint = WithoutControlCodes(rc.Exec->InstallHint);
    }
    rc.AuthProvider = user.AuthProvider;
    rc.AuthProviderFile = user.LocationOfOrigin;
    rc.AuthProviderUser = user_name;
  }
  rc.ClusterServer = rc.Host;
  TARVEX_ASSIGN_OR_RETURN(auto base, RequestBaseURL(rc.Host));
  rc.Host = base;
  return rc;
}

}  // namespace tarvex::kube
