#include "kube/oidc_auth.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "encoding/json_reader.h"
#include "kube/kubeconfig_persist.h"
#include "kube/server_url.h"
#include "transport/error_body.h"
#include "transport/http_client.h"
#include "util/base64.h"
#include "util/read_file.h"
#include "util/whole_part.h"

namespace tarvex::kube {
namespace {

using encoding::Node;

// An id-token this close to its end is treated as expired.
constexpr std::chrono::seconds kExpiryDelta{10};

// JWT segments are unpadded base64url.
util::Result<std::string> RawURLDecode(const std::string& text) {
  std::string std_text;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' || c == '/' || c == '=' || c == '\r' || c == '\n') {
      return util::Errorf("illegal base64 data at input byte {}", i);
    }
    std_text.push_back(c == '-' ? '+' : c == '_' ? '/' : c);
  }
  if (std_text.size() % 4 == 1) return util::Errorf("illegal base64 data at input byte {}", text.size() - 1);
  while (std_text.size() % 4 != 0) std_text.push_back('=');
  return util::Base64Decode(std_text);
}

// "%XX"-escapes all but unreserved characters, as a form value is written.
std::string QueryEscape(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

std::string StatusLine(int code) {
  static const std::map<int, const char*> kText = {{200, "OK"},
                                                   {400, "Bad Request"},
                                                   {401, "Unauthorized"},
                                                   {403, "Forbidden"},
                                                   {404, "Not Found"},
                                                   {405, "Method Not Allowed"},
                                                   {429, "Too Many Requests"},
                                                   {500, "Internal Server Error"},
                                                   {502, "Bad Gateway"},
                                                   {503, "Service Unavailable"}};
  auto it = kText.find(code);
  return std::to_string(code) + (it == kText.end() ? "" : std::string(" ") + it->second);
}

std::string StringOf(const Node& obj, const char* key) {
  const Node* v = obj.Find(key);
  return v != nullptr && v->kind() == Node::Kind::String ? v->AsString() : "";
}

// The refresh token and client secret are credentials: they travel over TLS
// only.
util::Status RequireTLS(const std::string& url) {
  if (IsTransportTLS(url)) return util::Ok();
  return util::Errorf("oidc: refusing to send credentials to {:?} without TLS", url);
}

}  // namespace

util::Result<bool> IDTokenValid(const std::string& id_token, std::chrono::system_clock::time_point now) {
  size_t a = id_token.find('.');
  size_t b = a == std::string::npos ? a : id_token.find('.', a + 1);
  if (b == std::string::npos || id_token.find('.', b + 1) != std::string::npos) {
    return util::Error::New("ID Token is not a valid JWT");
  }
  TARVEX_ASSIGN_OR_RETURN(auto payload, RawURLDecode(id_token.substr(a + 1, b - a - 1)));
  auto claims = encoding::ParseJSON(payload);
  if (!claims.ok()) return util::Wrapf(claims.error(), "parsing claims: {}");
  if (claims->kind() != Node::Kind::Mapping) {
    return util::Error::New("parsing claims: json: cannot unmarshal claims: not an object");
  }
  double exp = 0;
  if (const Node* e = claims->Find("exp")) {
    if (e->kind() == Node::Kind::Int) {
      exp = static_cast<double>(e->AsInt());
    } else if (e->kind() == Node::Kind::Float) {
      exp = util::WholePart(e->AsFloat());
    } else if (!e->IsNull()) {
      return util::Error::New("parsing claims: exp is not a number");
    }
  }
  auto deadline = std::chrono::system_clock::to_time_t(now + kExpiryDelta);
  return static_cast<double>(deadline) < exp;
}

OIDCAuthProvider::~OIDCAuthProvider() = default;

util::Result<std::unique_ptr<OIDCAuthProvider>> OIDCAuthProvider::New(const AuthProviderConfig& config,
                                                                      const std::string& file,
                                                                      const std::string& user, Clock now) {
  auto get = [&](const char* key) {
    auto it = config.Config.find(key);
    return it == config.Config.end() ? std::string() : it->second;
  };
  if (get("idp-issuer-url").empty()) return util::Error::New("Must provide idp-issuer-url");
  if (get("client-id").empty()) return util::Error::New("Must provide client-id");
  transport::ClientOptions options;
  if (std::string data = get("idp-certificate-authority-data"); !data.empty()) {
    TARVEX_ASSIGN_OR_RETURN(auto pem, util::Base64Decode(data));
    options.TLS.CAPEM = pem;
  } else if (std::string path = get("idp-certificate-authority"); !path.empty()) {
    TARVEX_ASSIGN_OR_RETURN(auto pem, util::ReadFile(path));
    options.TLS.CAPEM = std::move(pem);
  }
  std::unique_ptr<OIDCAuthProvider> p(new OIDCAuthProvider());
  p->cfg_ = config.Config;
  p->file_ = file;
  p->user_ = user;
  p->now_ = std::move(now);
  p->http_ = std::make_unique<transport::HttpClient>(options);
  TARVEX_RETURN_IF_ERROR(p->http_->Ready());
  return p;
}

util::Result<std::string> OIDCAuthProvider::IDToken() {
  std::lock_guard<std::mutex> lock(mu_);
  if (auto it = cfg_.find("id-token"); it != cfg_.end() && !it->second.empty()) {
    TARVEX_ASSIGN_OR_RETURN(auto valid, IDTokenValid(it->second, now_()));
    if (valid) return it->second;
  }
  auto rt = cfg_.find("refresh-token");
  if (rt == cfg_.end() || rt->second.empty()) {
    return util::Error::New("No valid id-token, and cannot refresh without refresh-token");
  }
  return Refresh(rt->second);
}

util::Result<std::string> OIDCAuthProvider::TokenEndpoint() {
  std::string issuer = cfg_["idp-issuer-url"];
  while (!issuer.empty() && issuer.back() == '/') issuer.pop_back();
  transport::Request req;
  req.URL = issuer + "/.well-known/openid-configuration";
  TARVEX_ASSIGN_OR_RETURN(auto res, http_->Do(req));
  if (res.StatusCode != 200) {
    std::string body = res.Body.size() > 80 ? res.Body.substr(0, 80) + "..." : res.Body;
    return util::Errorf("oidc: failed to query metadata endpoint {}: {:?}", StatusLine(res.StatusCode), body);
  }
  auto doc = encoding::ParseJSON(res.Body);
  if (!doc.ok()) return util::Wrapf(doc.error(), "oidc: failed to decode provider discovery object: {}");
  std::string url = doc->kind() == Node::Kind::Mapping ? StringOf(*doc, "token_endpoint") : "";
  if (url.empty()) return util::Error::New("oidc: discovery object doesn't contain a token_endpoint");
  return url;
}

namespace {

// The largest refreshed token we keep; real ones are a few kilobytes.
constexpr size_t kMaxRefreshedTokenBytes = 64 * 1024;

}  // namespace

util::Result<std::string> OIDCAuthProvider::Refresh(const std::string& refresh_token) {
  TARVEX_RETURN_IF_ERROR(RequireTLS(cfg_["idp-issuer-url"]));
  TARVEX_ASSIGN_OR_RETURN(auto endpoint, TokenEndpoint());
  TARVEX_RETURN_IF_ERROR(RequireTLS(endpoint));

  // As the OAuth2 client: the client's credentials in a Basic header first,
  // then, if the server refuses that, in the form.
  std::string form = "grant_type=refresh_token&refresh_token=" + QueryEscape(refresh_token);
  util::Result<transport::Response> res = util::Error::New("no attempt");
  for (bool in_header : {true, false}) {
    transport::Request req;
    req.Method = "POST";
    req.URL = endpoint;
    req.Headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    req.Body = form;
    if (in_header) {
      req.Headers.emplace_back("Authorization",
                               "Basic " + util::Base64Encode(QueryEscape(cfg_["client-id"]) + ":" +
                                                             QueryEscape(cfg_["client-secret"])));
    } else {
      req.Body += "&client_id=" + QueryEscape(cfg_["client-id"]);
      if (!cfg_["client-secret"].empty()) req.Body += "&client_secret=" + QueryEscape(cfg_["client-secret"]);
    }
    res = http_->Do(req);
    if (!res.ok()) {
      return util::Wrapf(res.error(), "failed to refresh token: {}");
    }
    if (res->StatusCode >= 200 && res->StatusCode < 300) break;
  }
  auto doc = encoding::ParseJSON(res->Body);
  if (res->StatusCode < 200 || res->StatusCode >= 300) {
    std::string code = doc.ok() && doc->kind() == Node::Kind::Mapping ? StringOf(*doc, "error") : "";
    if (!code.empty()) {
      std::string text = fmt::format("oauth2: {:?}", code);
      if (std::string d = StringOf(*doc, "error_description"); !d.empty()) text += fmt::format(" {:?}", d);
      return util::Error::New("failed to refresh token: " + text);
    }
    return util::Errorf("failed to refresh token: oauth2: cannot fetch token: {}\nResponse: {}",
                        StatusLine(res->StatusCode), transport::ErrorBodyText(*res));
  }
  if (!doc.ok() || doc->kind() != Node::Kind::Mapping) {
    return util::Error::New("failed to refresh token: oauth2: cannot parse json: invalid response");
  }
  if (StringOf(*doc, "access_token").empty()) {
    return util::Error::New("failed to refresh token: oauth2: server response missing access_token");
  }
  std::string id_token = StringOf(*doc, "id_token");
  if (id_token.empty()) {
    return util::Error::New(
        "token response did not contain an id_token, either the scope \"openid\" wasn't requested upon "
        "login, "
        "or the provider doesn't support id_tokens as part of the refresh response");
  }
  // Written into the kubeconfig: a token past any real one's size would make
  // a file too large to read again, locking the user out.
  std::string refresh = StringOf(*doc, "refresh_token");
  for (const auto& [name, token] : {std::pair<const char*, const std::string*>{"id_token", &id_token},
                                    std::pair<const char*, const std::string*>{"refresh_token", &refresh}}) {
    if (token->size() > kMaxRefreshedTokenBytes) {
      return util::Errorf(
          "failed to refresh token: the issuer's {} is {} bytes, more than {}; the kubeconfig is left as it "
          "was",
          name, token->size(), kMaxRefreshedTokenBytes);
    }
  }
  std::map<std::string, std::string> next = cfg_;
  if (!refresh.empty()) next["refresh-token"] = refresh;
  next["id-token"] = id_token;
  if (!file_.empty()) {
    if (auto st = PersistAuthProviderConfig(file_, user_, next); !st.ok()) {
      return util::Wrapf(st.error(), "could not persist new tokens: {}");
    }
  }
  cfg_ = std::move(next);
  return id_token;
}

}  // namespace tarvex::kube
