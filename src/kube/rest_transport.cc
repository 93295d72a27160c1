#include "kube/rest_transport.h"

#include <boost/json/parse.hpp>
#include <fstream>
#include <sstream>

#include "kube/api_error.h"
#include "kube/objects.h"

namespace tarvex::kube {
namespace json = boost::json;

namespace {

util::Result<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::string why = std::strerror(errno);
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return util::Errorf("open {}: {}", path, why);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string TrimSpace(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  return s.substr(b);
}

}  // namespace

util::Result<std::shared_ptr<RestTransport>> RestTransport::New(const RestConfig& config) {
  if (!config.AuthProvider.empty()) {
    return util::Errorf("no Auth Provider found for name \"{}\"", config.AuthProvider);
  }
  if (config.Host.empty()) return util::Error::New("host must be a URL or a host:port pair");
  std::shared_ptr<RestTransport> t(new RestTransport(config));
  // Credentials written into the kubeconfig win over a plugin, as in kubectl
  // (a plugin would only be asked when nothing else is there).
  bool static_creds = !config.BearerToken.empty() || !config.BearerTokenFile.empty() ||
                      !config.Username.empty() || !config.Password.empty() || !config.TLS.CertData.empty() ||
                      !config.TLS.CertFile.empty();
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
    auto ca = ReadAll(config.TLS.CAFile);
    if (!ca.ok()) return ca.error();
    tls.CAPEM = *ca;
  }
  if (!config.TLS.CertData.empty()) {
    tls.CertPEM = config.TLS.CertData;
  } else if (!config.TLS.CertFile.empty()) {
    auto c = ReadAll(config.TLS.CertFile);
    if (!c.ok()) return c.error();
    tls.CertPEM = *c;
  }
  if (!config.TLS.KeyData.empty()) {
    tls.KeyPEM = config.TLS.KeyData;
  } else if (!config.TLS.KeyFile.empty()) {
    auto k = ReadAll(config.TLS.KeyFile);
    if (!k.ok()) return k.error();
    tls.KeyPEM = *k;
  }
  t->base_options_.ProxyURL = config.ProxyURL;
  t->base_options_.UseEnvironmentProxy = true;
  if (!t->config_.Exec) {
    t->http_ = std::make_shared<transport::HttpClient>(t->base_options_);
    TARVEX_RETURN_IF_ERROR(t->http_->Ready());
  }
  return t;
}

std::string RestTransport::URL(std::string_view path) const { return config_.Host + std::string(path); }

util::Error RestTransport::RequestError(const std::string& method, const std::string& path,
                                        const util::Error& cause) const {
  return util::WrapText(cause, transport::MethodWord(method) + " \"" + URL(path) + "\": " + cause.Message());
}

void RestTransport::ForgetCredential() {
  std::lock_guard<std::mutex> lock(mu_);
  if (config_.Exec) exec_cred_.reset();
}

util::Status RestTransport::Prepare(std::shared_ptr<transport::HttpClient>* client,
                                    std::string* authorization) {
  std::lock_guard<std::mutex> lock(mu_);
  if (config_.Exec) {
    bool expired =
        exec_cred_ && exec_cred_->Expiry && *exec_cred_->Expiry <= std::chrono::system_clock::now();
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
    auto token = ReadAll(config_.BearerTokenFile);
    if (token.ok()) {
      *authorization = "Bearer " + TrimSpace(*token);
    } else if (!config_.BearerToken.empty()) {
      *authorization = "Bearer " + config_.BearerToken;
    } else {
      return token.error();
    }
  } else if (!config_.BearerToken.empty()) {
    *authorization = "Bearer " + config_.BearerToken;
  } else if (!config_.Username.empty() || !config_.Password.empty()) {
    *authorization = "Basic " + Base64Encode(config_.Username + ":" + config_.Password);
  }
  *client = http_;
  return util::Ok();
}

util::Result<transport::Response> RestTransport::Do(const std::string& method, const std::string& path,
                                                    const std::string& body,
                                                    const std::string& content_type) {
  std::shared_ptr<transport::HttpClient> client;
  std::string authorization;
  if (auto st = Prepare(&client, &authorization); !st.ok()) return RequestError(method, path, st.error());
  transport::Request req;
  req.Method = method;
  req.URL = URL(path);
  req.Headers.emplace_back("Accept", "application/json, */*");
  if (!authorization.empty()) req.Headers.emplace_back("Authorization", authorization);
  if (!content_type.empty()) req.Headers.emplace_back("Content-Type", content_type);
  req.Body = body;
  auto res = client->Do(req);
  if (!res.ok()) return res.error();
  if (res->StatusCode == 401) ForgetCredential();
  if (res->StatusCode >= 400) return NewAPIError(res->StatusCode, res->Body);
  return res;
}

util::Result<json::object> RestTransport::DoObject(const std::string& method, const std::string& path,
                                                   const std::string& body, const std::string& content_type) {
  auto res = Do(method, path, body, content_type);
  if (!res.ok()) return res.error();
  boost::system::error_code ec;
  json::value v = json::parse(res->Body, ec);
  if (ec || !v.is_object()) {
    return util::Errorf("cannot decode the response of {} {}: {}", method, URL(path),
                        ec ? ec.message() : std::string("not a JSON object"));
  }
  return std::move(v.get_object());
}

util::Status RestTransport::Stream(const std::string& path,
                                   const std::function<bool(std::string_view)>& on_data,
                                   const transport::CancelToken& cancel) {
  std::shared_ptr<transport::HttpClient> client;
  std::string authorization;
  if (auto st = Prepare(&client, &authorization); !st.ok()) return RequestError("GET", path, st.error());
  transport::Request req;
  req.Method = "GET";
  req.URL = URL(path);
  req.Headers.emplace_back("Accept", "application/json, */*");
  if (!authorization.empty()) req.Headers.emplace_back("Authorization", authorization);
  auto res = client->Stream(req, nullptr, on_data, cancel);
  if (!res.ok()) return res.error();
  if (res->StatusCode == 401) ForgetCredential();
  if (res->StatusCode >= 400) return NewAPIError(res->StatusCode, res->Body);
  return util::Ok();
}

util::Result<std::unique_ptr<transport::WebSocket>> RestTransport::DialWebSocket(
    const std::string& path, const std::vector<std::string>& protocols) {
  std::shared_ptr<transport::HttpClient> client;
  std::string authorization;
  if (auto st = Prepare(&client, &authorization); !st.ok()) return RequestError("GET", path, st.error());
  transport::WebSocketRequest req;
  req.URL = URL(path);
  req.Protocols = protocols;
  if (!authorization.empty()) req.Headers.emplace_back("Authorization", authorization);
  auto ws = transport::DialWebSocket(client->Options(), req);
  if (!ws.ok()) {
    if (const auto* up = ws.error().As<transport::UpgradeFailure>()) {
      if (up->HTTPResponse().StatusCode >= 400)
        return NewAPIError(up->HTTPResponse().StatusCode, up->HTTPResponse().Body);
    }
    return ws.error();
  }
  return ws;
}

}  // namespace tarvex::kube
