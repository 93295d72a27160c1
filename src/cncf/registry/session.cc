#include "cncf/registry/session.h"

#include "cncf/registry/registry_error.h"
#include "encoding/json_reader.h"
#include "log/logger.h"
#include "transport/url.h"
#include "util/base64.h"
#include "util/clock.h"
#include "util/timestamp.h"

namespace tarvex::cncf::registry {
namespace {

std::string queryEscape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string joinErrors(const std::vector<util::Error>& errs) {
  std::string text;
  for (size_t i = 0; i < errs.size(); ++i) text += (i ? "; " : "") + errs[i].Message();
  return text;
}

}  // namespace

bool session::mayCarryCredentials(const std::string& url) const {
  auto parsed = transport::ParseURL(url);
  if (!parsed.ok()) return false;
  return parsed->TLS() || c_.options.IsLoopback(parsed->Host);
}

util::Status session::Ping() {
  if (pinged_) return util::Ok();
  std::vector<std::string> schemes = {"https"};
  bool loopback = c_.options.IsLoopback(c_.registry.Host);
  if (loopback) schemes.push_back("http");
  std::vector<util::Error> errs;
  for (const auto& scheme : schemes) {
    std::string base = scheme + "://" + c_.registry.HostPort;
    transport::Request req;
    req.URL = base + "/v2/";
    auto res = c_.http.Do(req);
    if (!res.ok()) {
      errs.push_back(res.error());
      continue;
    }
    if (res->StatusCode == 200 || res->StatusCode == 401) {
      base_ = base;
      challenge_ =
          res->StatusCode == 401 ? ParseChallenge(res->HeaderValue("WWW-Authenticate")) : Challenge{};
      pinged_ = true;
      log::Debug("registry answered", {{"url", base_}, {"challenge", challenge_.Scheme}});
      return util::Ok();
    }
    auto err = NewRegistryError("GET", req.URL, res->StatusCode, res->Body);
    // Over HTTPS a wrong answer is the registry's own; over the plain HTTP
    // attempt it is most likely a TLS server refusing plain requests, and
    // the HTTPS failure before it says more.
    if (scheme == "https") return err;
    errs.push_back(err);
  }
  util::Error all = errs.size() == 1 ? errs[0] : util::WrapText(errs.back(), joinErrors(errs));
  if (!loopback) {
    return util::Wrapf(all, "plain HTTP is not tried for {}, which is not a loopback host: {}",
                       c_.registry.Host);
  }
  return all;
}

util::Result<std::string> session::fetchToken(const std::string& scope) {
  std::string realm = challenge_.Param("realm");
  std::string service = challenge_.Param("service");
  if (realm.empty()) return util::Error::New("the registry asks for a token but names no realm");
  if (auto parsed = transport::ParseURL(realm); !parsed.ok()) {
    return util::Wrapf(parsed.error(), "the registry's token realm {} is not a URL: {}", realm);
  }
  bool has_credentials = !c_.username.empty() || !c_.password.empty();
  if (has_credentials && !mayCarryCredentials(realm)) {
    return util::Errorf(
        "refusing to send the registry credentials to token realm {}: plain HTTP to a host that is not "
        "loopback",
        realm);
  }
  std::string url = realm + (realm.find('?') == std::string::npos ? "?" : "&");
  url += "service=" + queryEscape(service) + "&scope=" + queryEscape(scope);
  transport::Request req;
  req.URL = url;
  if (has_credentials) {
    req.Headers.emplace_back("Authorization", "Basic " + util::Base64Encode(c_.username + ":" + c_.password));
  }
  auto obtained = c_.options.Clock->Now();
  auto obtained_wall = c_.options.Clock->WallNow();
  auto res = c_.http.Do(req);
  if (!res.ok()) return res.error();
  if (res->StatusCode != 200) return NewRegistryError("GET", realm, res->StatusCode, res->Body);
  auto doc = encoding::ParseJSON(res->Body);
  if (!doc.ok()) return util::Wrapf(doc.error(), "cannot read the token service's answer: {}");
  std::string token;
  for (const char* key : {"token", "access_token"}) {
    const auto* v = doc->Find(key);
    if (v != nullptr && v->kind() == encoding::Node::Kind::String && !v->AsString().empty()) {
      token = v->AsString();
      break;
    }
  }
  if (token.empty()) return util::Error::New("the token service's answer holds no token");
  // The token specification's default lifetime when the answer gives none.
  std::chrono::seconds lifetime(60);
  // A longer lifetime is held at a day: no run lasts that long, and the
  // deadline stays within what the clock counts (an expires_in of 2^63-1
  // seconds would wrap it into the past).
  constexpr int64_t kLongestLifetime = 24 * 60 * 60;
  if (const auto* v = doc->Find("expires_in");
      v != nullptr && v->kind() == encoding::Node::Kind::Int && v->AsInt() > 0) {
    lifetime = std::chrono::seconds(std::min<int64_t>(v->AsInt(), kLongestLifetime));
  }
  // The lifetime runs from issued_at when the service names it: a token it
  // handed out earlier (one it keeps for reuse) has less left than
  // expires_in. A stamp after our request (the service's clock ahead) does
  // not lengthen it, and one older than the whole lifetime says that our
  // clock and the service's disagree, not that the service sent a dead
  // token: then the exchange is the start, or every request would ask for a
  // token of its own.
  if (const auto* v = doc->Find("issued_at"); v != nullptr && v->kind() == encoding::Node::Kind::String) {
    if (auto issued = util::ParseRFC3339(v->AsString()); issued.ok() && *issued < obtained_wall) {
      // In whole seconds, rounded up: a stamp from year 1 is older than
      // nanoseconds can count.
      const util::Time now(obtained_wall);
      std::chrono::seconds age(now.Seconds - issued->Seconds + (now.Nanos > issued->Nanos ? 1 : 0));
      if (age < lifetime) lifetime -= age;
    }
  }
  c_.tokens.Put(realm + " " + service, scope, token, obtained, lifetime);
  log::Debug("obtained registry token",
             {{"scope", scope}, {"expiresIn", static_cast<int64_t>(lifetime.count())}});
  return token;
}

util::Result<std::optional<std::string>> session::authorization(const std::string& scope, bool fresh) {
  if (challenge_.Scheme == "basic") {
    if (!mayCarryCredentials(base_)) return std::optional<std::string>();
    return std::optional<std::string>("Basic " + util::Base64Encode(c_.username + ":" + c_.password));
  }
  if (challenge_.Scheme == "bearer") {
    std::string key = challenge_.Param("realm") + " " + challenge_.Param("service");
    if (fresh) c_.tokens.Drop(key, scope);
    if (auto cached = c_.tokens.Find(key, scope, c_.options.Clock->Now()))
      return std::optional<std::string>("Bearer " + *cached);
    auto token = fetchToken(scope);
    if (!token.ok()) {
      return util::Wrapf(token.error(), "cannot get a token for scope {} from {}: {}", scope,
                         challenge_.Param("realm"));
    }
    return std::optional<std::string>("Bearer " + *token);
  }
  return std::optional<std::string>();
}

util::Result<transport::Response> session::Do(const std::string& method, const std::string& target,
                                              const std::string& scope,
                                              std::vector<transport::Header> headers) {
  transport::Request req;
  req.Method = method;
  req.URL = base_ + target;
  for (int attempt = 0;; ++attempt) {
    req.Headers = headers;
    auto auth = authorization(scope, attempt > 0);
    if (!auth.ok()) return auth.error();
    if (auth->has_value()) req.Headers.emplace_back("Authorization", **auth);
    auto res = c_.http.Do(req);
    if (!res.ok() || res->StatusCode != 401 || attempt > 0) return res;
    // An expired token, a scope the token lacks, or a registry that asks
    // only here: learn the challenge again and try once more.
    Challenge again = ParseChallenge(res->HeaderValue("WWW-Authenticate"));
    if (again.Scheme.empty()) return res;
    std::string old_scheme = challenge_.Scheme;
    challenge_ = again;
    if (old_scheme == "basic" && again.Scheme == "basic") return res;  // the credentials were refused
  }
}

}  // namespace tarvex::cncf::registry
