#include "cncf/registry/session.h"

#include "cncf/registry/answers.h"
#include "cncf/registry/registry_error.h"
#include "log/logger.h"
#include "transport/url.h"
#include "util/base64.h"
#include "util/clock.h"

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

bool settledScheme::Get(std::string& base, Challenge& challenge) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (!set_) return false;
  base = base_;
  challenge = challenge_;
  return true;
}

void settledScheme::Set(const std::string& base, const Challenge& challenge) {
  std::lock_guard<std::mutex> lock(mu_);
  set_ = true;
  base_ = base;
  challenge_ = challenge;
}

bool session::mayCarryCredentials(const std::string& url) const {
  auto parsed = transport::ParseURL(url);
  if (!parsed.ok()) return false;
  return parsed->TLS() || c_.options.IsLoopback(parsed->Host);
}

util::Status session::Ping() {
  if (pinged_) return util::Ok();
  if (c_.settled.Get(base_, challenge_)) {
    pinged_ = true;
    return util::Ok();
  }
  std::vector<std::string> schemes = {"https"};
  bool loopback = c_.options.IsLoopback(c_.registry.Host);
  if (loopback) schemes.push_back("http");
  std::vector<util::Error> errs;
  for (const auto& scheme : schemes) {
    std::string base = scheme + "://" + c_.registry.HostPort;
    transport::Request req;
    req.URL = base + "/v2/";
    req.MaxBodyBytes = kMaxAnswerBytes;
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
      c_.settled.Set(base_, challenge_);
      log::Debug("registry answered", {{"url", base_}, {"challenge", challenge_.Scheme}});
      return util::Ok();
    }
    auto err = NewRegistryError("GET", req.URL, res->StatusCode, res->Body, res->BodyLeft);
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
  req.MaxBodyBytes = kMaxAnswerBytes;
  if (has_credentials) {
    req.Headers.emplace_back("Authorization", "Basic " + util::Base64Encode(c_.username + ":" + c_.password));
  }
  auto obtained = c_.options.Clock->Now();
  auto obtained_wall = c_.options.Clock->WallNow();
  TARVEX_ASSIGN_OR_RETURN(auto res, c_.http.Do(req));
  if (res.StatusCode != 200) return NewRegistryError("GET", realm, res.StatusCode, res.Body, res.BodyLeft);
  TARVEX_ASSIGN_OR_RETURN(TokenAnswer answer, ParseTokenAnswer(res.Body, obtained_wall));
  c_.tokens.Put(realm + " " + service, scope, answer.Token, obtained, answer.Lifetime);
  log::Debug("obtained registry token",
             {{"scope", scope}, {"expiresIn", static_cast<int64_t>(answer.Lifetime.count())}});
  return answer.Token;
}

util::Result<std::optional<std::string>> session::authorization(const std::string& scope, bool fresh) {
  if (challenge_.Scheme == "basic") {
    if (!mayCarryCredentials(base_)) return std::optional<std::string>();
    return std::optional<std::string>("Basic " + util::Base64Encode(c_.username + ":" + c_.password));
  }
  if (challenge_.Scheme == "bearer") {
    std::string key = challenge_.Param("realm") + " " + challenge_.Param("service");
    if (fresh) c_.tokens.Drop(key, scope);
    auto token = c_.tokens.FindOrFetch(
        key, scope, [this] { return c_.options.Clock->Now(); }, [&] { return fetchToken(scope); });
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
  req.MaxBodyBytes = kMaxAnswerBytes;
  for (int attempt = 0;; ++attempt) {
    req.Headers = headers;
    TARVEX_ASSIGN_OR_RETURN(auto auth, authorization(scope, attempt > 0));
    if (auth.has_value()) req.Headers.emplace_back("Authorization", *auth);
    auto res = c_.http.Do(req);
    if (!res.ok() || res->StatusCode != 401 || attempt > 0) return res;
    // An expired token, a scope the token lacks, or a registry that asks
    // only here: learn the challenge again and try once more.
    Challenge again = ParseChallenge(res->HeaderValue("WWW-Authenticate"));
    if (again.Scheme.empty()) return res;
    std::string old_scheme = challenge_.Scheme;
    challenge_ = again;
    c_.settled.Set(base_, challenge_);
    if (old_scheme == "basic" && again.Scheme == "basic") return res;  // the credentials were refused
  }
}

}  // namespace tarvex::cncf::registry
