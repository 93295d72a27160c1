#include "kube/rest_transport.h"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <chrono>
#include <fstream>
#include <sstream>

#include "kube/api_error.h"
#include "kube/objects.h"
#include "kube/server_url.h"
#include "log/logger.h"
#include "transport/url.h"
#include "util/clock.h"
#include "util/read_file.h"

namespace tarvex::kube {
namespace json = boost::json;

namespace {

std::string TrimSpace(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  return s.substr(b);
}

// A header name may hold only token characters; others (and '%') are
// percent-encoded, as the API server decodes Impersonate-Extra-* keys.
std::string HeaderKeyEscape(const std::string& key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : key) {
    bool token = std::isalnum(c) ||
                 std::string_view("!#$&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (token) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

// Whole seconds of a Retry-After header; the date form is not used by API
// servers.
std::optional<int> RetryAfterSeconds(const transport::Response& res) {
  std::string v = TrimSpace(res.HeaderValue("Retry-After"));
  if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(v);
}

// As the Go client, at most this many more tries of a request the server
// asked us to repeat later (429 or 5xx with Retry-After).
constexpr int kMaxRetries = 10;

bool Succeeded(int status) { return status >= 200 && status <= 206; }

// As Go's client, at most this many redirects of one request.
constexpr int kMaxRedirects = 10;

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The absolute URL of a Location header read against the URL it answered.
std::string ResolveLocation(const std::string& from, const std::string& location) {
  std::string lower = Lower(location.substr(0, 8));
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) return location;
  std::string scheme = from.substr(0, from.find("://"));
  if (location.rfind("//", 0) == 0) return scheme + ":" + location;
  size_t path_at = from.find('/', from.find("://") + 3);
  std::string origin = path_at == std::string::npos ? from : from.substr(0, path_at);
  if (!location.empty() && location[0] == '/') return origin + location;
  std::string path = path_at == std::string::npos ? "/" : from.substr(path_at);
  path = path.substr(0, path.find('?'));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

}  // namespace

// A redirect is followed only to the same scheme, host and port: the
// request's credentials (token, impersonation, client certificate) go along
// with it, and another server, or plain HTTP, must not get them.
util::Result<std::optional<std::string>> RestTransport::Redirect(const std::string& method,
                                                                 const std::string& from,
                                                                 const transport::Response& res,
                                                                 int redirects) const {
  if (!IsRedirect(res.StatusCode)) return std::optional<std::string>();
  std::string location = res.HeaderValue("Location");
  if (location.empty()) return std::optional<std::string>();
  auto fail = [&](const std::string& why) {
    return util::Errorf("{} \"{}\": {}", transport::MethodWord(method), transport::RedactedURL(from), why);
  };
  if (redirects >= kMaxRedirects) return fail(fmt::format("stopped after {} redirects", kMaxRedirects));
  std::string to = ResolveLocation(from, location);
  auto a = transport::ParseURL(from);
  auto b = transport::ParseURL(to);
  bool same =
      a.ok() && b.ok() && a->Scheme == b->Scheme && Lower(a->Host) == Lower(b->Host) && a->Port == b->Port;
  if (!same) {
    return fail(fmt::format(
        "redirect to {:?} not followed: only redirects to the same scheme, host and port are followed",
        transport::RedactedURL(to)));
  }
  return std::optional<std::string>(to);
}

util::Result<std::shared_ptr<RestTransport>> RestTransport::New(const RestConfig& in) {
  if (in.Host.empty()) return util::Error::New("host must be a URL or a host:port pair");
  RestConfig config = in;
  // A user and password in the server URL are Basic authentication, ahead
  // of every other credential, as in Go's client.
  std::string url_authorization;
  if (auto u = transport::ParseURL(config.Host); u.ok() && u->HasUserInfo) {
    if (IsTransportTLS(config.Host)) {
      url_authorization = "Basic " + Base64Encode(u->User + ":" + u->Password);
    } else {
      log::Debug("the user and password in the server URL are not sent over plain HTTP",
                 {{"server", transport::RedactedURL(config.Host)}});
    }
  }
  // Credentials go out over TLS only; a plain-HTTP server learns none.
  if (!IsTransportTLS(config.Host)) {
    config.TLS = TLSClientConfig{};
    config.BearerToken.clear();
    config.BearerTokenFile.clear();
    config.Username.clear();
    config.Password.clear();
    config.Exec.reset();
    config.AuthProvider.reset();
  }
  if (config.Exec && config.Exec->APIVersion != "client.authentication.k8s.io/v1" &&
      config.Exec->APIVersion != "client.authentication.k8s.io/v1beta1") {
    return util::Errorf("exec plugin: invalid apiVersion {:?}", config.Exec->APIVersion);
  }
  std::shared_ptr<RestTransport> t(new RestTransport(config));
  t->url_authorization_ = std::move(url_authorization);
  if (config.AuthProvider) {
    const std::string& name = config.AuthProvider->Name;
    if (name == "gcp") {
      return util::Error::New(
          "The gcp auth plugin has been removed.\nPlease use the \"gke-gcloud-auth-plugin\" "
          "kubectl/client-go "
          "credential plugin instead.\nSee "
          "https://cloud.google.com/blog/products/containers-kubernetes/kubectl-auth-changes-in-gke for "
          "further "
          "details");
    }
    if (name == "azure") {
      return util::Error::New(
          "The azure auth plugin has been removed.\nPlease use the https://github.com/Azure/kubelogin "
          "kubectl/client-go credential plugin instead.\nSee "
          "https://kubernetes.io/docs/reference/access-authn-authz/authentication/"
          "#client-go-credential-plugins "
          "for further details");
    }
    if (name != "oidc") return util::Errorf("no Auth Provider found for name \"{}\"", name);
    util::Clock& clock = t->clock_;
    TARVEX_ASSIGN_OR_RETURN(
        auto oidc, OIDCAuthProvider::New(*config.AuthProvider, config.AuthProviderFile,
                                         config.AuthProviderUser, [&clock] { return clock.WallNow(); }));
    t->oidc_ = std::move(oidc);
  }
  // API paths begin with "/": a server URL ending in one ("https://host/k8s/clusters/c-1/") would
  // double it.
  while (t->config_.Host.size() > 1 && t->config_.Host.back() == '/') t->config_.Host.pop_back();
  // Credentials written into the kubeconfig win over a plugin, as in kubectl
  // (a plugin would only be asked when nothing else is there). A password
  // without a user name is no basic authentication.
  bool has_cert = !config.TLS.CertData.empty() || !config.TLS.CertFile.empty();
  bool has_key = !config.TLS.KeyData.empty() || !config.TLS.KeyFile.empty();
  bool static_creds = !config.BearerToken.empty() || !config.BearerTokenFile.empty() ||
                      !config.Username.empty() || (has_cert && has_key);
  if (static_creds) t->config_.Exec.reset();
  transport::TLSConfig& tls = t->base_options_.TLS;
  tls.Insecure = config.TLS.Insecure;
  tls.ServerName = config.TLS.ServerName;
  if (config.TLS.Insecure && (!config.TLS.CAData.empty() || !config.TLS.CAFile.empty())) {
    return util::Error::New("specifying a root certificates file with the insecure flag is not allowed");
  }
  if (!config.TLS.CAData.empty()) {
    tls.CAPEM = config.TLS.CAData;
  } else if (!config.TLS.CAFile.empty()) {
    TARVEX_ASSIGN_OR_RETURN(auto ca, util::ReadFile(config.TLS.CAFile));
    tls.CAPEM = ca;
  }
  // An exec plugin that asks for the cluster gets the roots we trust,
  // wherever they came from.
  if (t->config_.ClusterCAData.empty()) t->config_.ClusterCAData = tls.CAPEM;
  if (!config.TLS.CertData.empty()) {
    tls.CertPEM = config.TLS.CertData;
  } else if (!config.TLS.CertFile.empty()) {
    TARVEX_ASSIGN_OR_RETURN(auto c, util::ReadFile(config.TLS.CertFile));
    tls.CertPEM = c;
  }
  // A key without a certificate is not client-certificate authentication;
  // kubectl leaves such a key unused, and so do we.
  if (has_cert && !config.TLS.KeyData.empty()) {
    tls.KeyPEM = config.TLS.KeyData;
  } else if (has_cert && !config.TLS.KeyFile.empty()) {
    TARVEX_ASSIGN_OR_RETURN(auto k, util::ReadFile(config.TLS.KeyFile));
    tls.KeyPEM = k;
  }
  t->base_options_.ProxyURL = config.ProxyURL;
  t->base_options_.UseEnvironmentProxy = true;
  if (config.Timeout.count() > 0) {
    transport::Bounds& b = t->base_options_.Limits;
    for (auto* bound : {&b.Dial, &b.TLSHandshake, &b.ResponseHeader, &b.ReadIdle})
      *bound = std::min(*bound, config.Timeout);
  }
  // As client-go: a connection with no TLS settings of its own and no
  // proxy-url goes through Go's shared default transport, which asks for
  // gzip whatever disable-compression says.
  bool own_transport = !config.ProxyURL.empty() || config.TLS.Insecure || !config.TLS.ServerName.empty() ||
                       !tls.CAPEM.empty() || (has_cert && has_key) || config.Exec.has_value();
  t->base_options_.DisableCompression = config.DisableCompression && own_transport;
  if (!t->config_.Exec) {
    t->http_ = std::make_shared<transport::HttpClient>(t->base_options_);
    TARVEX_RETURN_IF_ERROR(t->http_->Ready());
  }
  return t;
}

RestTransport::RestTransport(RestConfig config)
    : config_(std::move(config)), clock_(config_.Clock != nullptr ? *config_.Clock : util::SystemClock()) {}

std::string RestTransport::URL(std::string_view path) const { return config_.Host + std::string(path); }

void RestTransport::Preconnect(size_t n) {
  std::shared_ptr<transport::HttpClient> client;
  std::string authorization;
  if (!Prepare(&client, &authorization).ok()) return;
  client->Preconnect(URL("/"), n);
}

util::Error RestTransport::RequestError(const std::string& method, const std::string& path,
                                        const util::Error& cause) const {
  return util::WrapText(cause, transport::MethodWord(method) + " \"" + transport::RedactedURL(URL(path)) +
                                   "\": " + cause.Message());
}

void RestTransport::ForgetCredential() {
  std::lock_guard<std::mutex> lock(mu_);
  if (config_.Exec) exec_cred_.reset();
}

util::Status RestTransport::Prepare(std::shared_ptr<transport::HttpClient>* client,
                                    std::string* authorization) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!url_authorization_.empty()) {
    // Nothing else is asked for: a plugin would not run, nor a token file
    // be read, in Go's client either.
    *authorization = url_authorization_;
    if (!http_) http_ = std::make_shared<transport::HttpClient>(base_options_);
    *client = http_;
    return util::Ok();
  }
  if (config_.Exec) {
    bool expired = exec_cred_ && exec_cred_->Expiry && *exec_cred_->Expiry <= clock_.WallNow();
    if (!exec_cred_ || expired) {
      auto cred = RunExecPlugin(config_);
      if (!cred.ok()) return util::Wrapf(cred.error(), "getting credentials: {}");
      bool new_cert = !exec_cred_ || exec_cred_->ClientCertificatePEM != cred->ClientCertificatePEM ||
                      exec_cred_->ClientKeyPEM != cred->ClientKeyPEM;
      exec_cred_ = std::move(*cred);
      if (!http_ || new_cert) {
        transport::ClientOptions opts = base_options_;
        if (!exec_cred_->ClientCertificatePEM.empty()) {
          opts.TLS.CertPEM = exec_cred_->ClientCertificatePEM;
          opts.TLS.KeyPEM = exec_cred_->ClientKeyPEM;
        }
        http_ = std::make_shared<transport::HttpClient>(opts);
      }
    }
    if (!exec_cred_->Token.empty()) *authorization = "Bearer " + exec_cred_->Token;
  } else if (!config_.BearerTokenFile.empty()) {
    // The file may be rotated under us (service-account tokens are).
    auto token = util::ReadFile(config_.BearerTokenFile);
    std::string text = token.ok() ? TrimSpace(*token) : "";
    if (!text.empty()) {
      *authorization = "Bearer " + text;
    } else if (!TrimSpace(config_.BearerToken).empty()) {
      *authorization = "Bearer " + TrimSpace(config_.BearerToken);
    } else if (!token.ok()) {
      return token.error();
    } else {
      return util::Errorf("read empty token from file {:?}", config_.BearerTokenFile);
    }
  } else if (!config_.BearerToken.empty()) {
    *authorization = "Bearer " + config_.BearerToken;
  } else if (!config_.Username.empty()) {
    *authorization = "Basic " + Base64Encode(config_.Username + ":" + config_.Password);
  }
  // The auth-provider speaks only where nothing else did.
  if (authorization->empty() && oidc_) {
    TARVEX_ASSIGN_OR_RETURN(auto token, oidc_->IDToken());
    *authorization = "Bearer " + token;
  }
  *client = http_;
  return util::Ok();
}

std::vector<transport::Header> RestTransport::Headers(const std::string& authorization) const {
  std::vector<transport::Header> headers;
  if (!authorization.empty()) headers.emplace_back("Authorization", authorization);
  const ImpersonationConfig& as = config_.Impersonate;
  if (!as.UserName.empty()) headers.emplace_back("Impersonate-User", as.UserName);
  if (!as.UID.empty()) headers.emplace_back("Impersonate-Uid", as.UID);
  for (const auto& g : as.Groups) headers.emplace_back("Impersonate-Group", g);
  for (const auto& [key, values] : as.Extra) {
    for (const auto& v : values) headers.emplace_back("Impersonate-Extra-" + HeaderKeyEscape(key), v);
  }
  return headers;
}

util::Result<transport::Response> RestTransport::Do(const std::string& method_in, const std::string& path,
                                                    const std::string& body_in,
                                                    const std::string& content_type) {
  std::string method = method_in, body = body_in, ctype = content_type, url = URL(path);
  for (int attempt = 0, redirects = 0;; ++attempt) {
    std::shared_ptr<transport::HttpClient> client;
    std::string authorization;
    if (auto st = Prepare(&client, &authorization); !st.ok()) return RequestError(method, path, st.error());
    transport::Request req;
    req.Method = method;
    req.URL = url;
    req.Headers.emplace_back("Accept", "application/json, */*");
    auto auth = Headers(authorization);
    req.Headers.insert(req.Headers.end(), auth.begin(), auth.end());
    if (!ctype.empty()) req.Headers.emplace_back("Content-Type", ctype);
    req.Body = body;
    TARVEX_ASSIGN_OR_RETURN(auto res, client->Do(req));
    if (res.StatusCode == 401) ForgetCredential();
    if (Succeeded(res.StatusCode)) return res;
    TARVEX_ASSIGN_OR_RETURN(auto next, Redirect(method, url, res, redirects));
    if (next) {
      // As Go's client: 301, 302 and 303 go on as a GET without the body;
      // 307 and 308 repeat the request as it was.
      if (res.StatusCode != 307 && res.StatusCode != 308) {
        if (method != "HEAD") method = "GET";
        body.clear();
        ctype.clear();
      }
      url = *next;
      ++redirects;
      --attempt;
      continue;
    }
    // An overloaded server (API priority and fairness) asks to come back
    // after a while; the Go client waits and sends the request again.
    if (auto wait = RetryAfterSeconds(res); wait && attempt < kMaxRetries && config_.Timeout.count() == 0 &&
                                            (res.StatusCode == 429 || res.StatusCode >= 500)) {
      clock_.Sleep(std::chrono::seconds(*wait));
      continue;
    }
    return NewAPIError(res.StatusCode, res.Body, res.HeaderValue("Content-Type"), method, res.BodyLeft);
  }
}

util::Result<json::object> RestTransport::DoObject(const std::string& method, const std::string& path,
                                                   const std::string& body, const std::string& content_type,
                                                   json::storage_ptr sp) {
  TARVEX_ASSIGN_OR_RETURN(auto res, Do(method, path, body, content_type));
  if (res.Body.empty()) return json::object();  // 204 No Content
  boost::system::error_code ec;
  json::value v = json::parse(res.Body, ec, std::move(sp));
  if (ec || !v.is_object()) {
    return util::Errorf("cannot decode the response of {} {}: {}", method, transport::RedactedURL(URL(path)),
                        ec ? ec.message() : std::string("not a JSON object"));
  }
  return std::move(v.get_object());
}

util::Status RestTransport::Stream(const std::string& path,
                                   const std::function<bool(std::string_view)>& on_data,
                                   const transport::CancelToken& cancel, Silence silence) {
  std::string url = URL(path);
  for (int attempt = 0, redirects = 0;; ++attempt) {
    std::shared_ptr<transport::HttpClient> client;
    std::string authorization;
    if (auto st = Prepare(&client, &authorization); !st.ok()) return RequestError("GET", path, st.error());
    transport::Request req;
    req.Method = "GET";
    req.URL = url;
    req.Headers.emplace_back("Accept", "application/json, */*");
    auto auth = Headers(authorization);
    req.Headers.insert(req.Headers.end(), auth.begin(), auth.end());
    req.MayStayQuiet = silence == Silence::kAllowed;
    TARVEX_ASSIGN_OR_RETURN(auto res, client->Stream(req, nullptr, on_data, cancel));
    if (res.StatusCode == 401) ForgetCredential();
    if (Succeeded(res.StatusCode)) return util::Ok();
    TARVEX_ASSIGN_OR_RETURN(auto next, Redirect("GET", url, res, redirects));
    if (next) {
      url = *next;
      ++redirects;
      --attempt;
      continue;
    }
    // A list read as it arrives is asked again after Retry-After as Do
    // asks again (nothing of a failed response's body reached on_data); a
    // watch has its own back-off.
    if (auto wait = RetryAfterSeconds(res); silence == Silence::kBounded && wait && attempt < kMaxRetries &&
                                            config_.Timeout.count() == 0 &&
                                            (res.StatusCode == 429 || res.StatusCode >= 500)) {
      clock_.Sleep(std::chrono::seconds(*wait));
      continue;
    }
    return NewAPIError(res.StatusCode, res.Body, res.HeaderValue("Content-Type"), "GET", res.BodyLeft);
  }
}

util::Result<std::unique_ptr<transport::WebSocket>> RestTransport::DialWebSocket(
    const std::string& path, const std::vector<std::string>& protocols) {
  std::shared_ptr<transport::HttpClient> client;
  std::string authorization;
  if (auto st = Prepare(&client, &authorization); !st.ok()) return RequestError("GET", path, st.error());
  transport::WebSocketRequest req;
  req.URL = URL(path);
  req.Protocols = protocols;
  req.Headers = Headers(authorization);
  auto ws = transport::DialWebSocket(client->Options(), req);
  if (!ws.ok()) {
    if (const auto* up = ws.error().As<transport::UpgradeFailure>()) {
      const transport::Response& r = up->HTTPResponse();
      if (r.StatusCode >= 300) return NewAPIError(r.StatusCode, r.Body, r.HeaderValue("Content-Type"), "GET");
    }
    return ws.error();
  }
  return ws;
}

}  // namespace tarvex::kube
