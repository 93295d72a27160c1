#include "registry/token_service.h"

#include <openssl/bio.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <boost/json.hpp>
#include <ctime>

#include "support/loopback_server.h"
#include "util/base64.h"

namespace tarvex::testing {
namespace {

std::string base64URL(const std::string& data) {
  std::string s = util::Base64Encode(data);
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

std::string queryValue(const std::string& target, const std::string& key) {
  size_t q = target.find('?');
  if (q == std::string::npos) return "";
  std::string query = target.substr(q + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    if (amp == std::string::npos) amp = query.size();
    std::string pair = query.substr(start, amp - start);
    if (pair.rfind(key + "=", 0) == 0) {
      std::string raw = pair.substr(key.size() + 1), out;
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
          out.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
          i += 2;
        } else {
          out.push_back(raw[i] == '+' ? ' ' : raw[i]);
        }
      }
      return out;
    }
    start = amp + 1;
  }
  return "";
}

util::Result<std::string> certDER(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (cert == nullptr) return util::Error::New("cannot read signing certificate");
  unsigned char* der = nullptr;
  int n = i2d_X509(cert, &der);
  X509_free(cert);
  if (n <= 0) return util::Error::New("cannot encode signing certificate");
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

// ES256: the ECDSA signature as r and s of 32 bytes each (RFC 7518).
util::Result<std::string> signES256(const std::string& key_pem, const std::string& input) {
  BIO* bio = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (key == nullptr) return util::Error::New("cannot read signing key");
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t len = 0;
  std::string der;
  bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()),
                           input.size()) == 1;
  if (ok) {
    der.resize(len);
    ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(der.data()), &len,
                        reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    der.resize(len);
  }
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  if (!ok) return util::Error::New("cannot sign token");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  if (sig == nullptr) return util::Error::New("cannot read signature");
  std::string raw(64, '\0');
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char*>(raw.data()), 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
  ECDSA_SIG_free(sig);
  return raw;
}

}  // namespace

TokenService::TokenService(TokenServiceOptions options)
    : options_(std::move(options)), expires_in_(options_.expires_in) {}

TokenService::~TokenService() { Stop(); }

util::Result<std::string> TokenService::Mint(const std::string& scope) const {
  boost::json::array access;
  if (!scope.empty()) {
    size_t first = scope.find(':'), last = scope.rfind(':');
    boost::json::array actions;
    std::string list = scope.substr(last + 1);
    size_t start = 0;
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      if (comma > start) actions.emplace_back(list.substr(start, comma - start));
      start = comma + 1;
    }
    access.push_back(boost::json::object{{"type", scope.substr(0, first)},
                                         {"name", scope.substr(first + 1, last - first - 1)},
                                         {"actions", actions}});
  }
  TARVEX_ASSIGN_OR_RETURN(auto der, certDER(options_.signing.cert_pem));
  boost::json::object header{
      {"alg", "ES256"}, {"typ", "JWT"}, {"x5c", boost::json::array{util::Base64Encode(der)}}};
  unsigned char jti[12];
  RAND_bytes(jti, sizeof jti);
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  boost::json::object claims{{"iss", options_.issuer},
                             {"sub", options_.username},
                             {"aud", options_.service},
                             {"exp", now + expires_in_.load()},
                             {"nbf", now - 60},
                             {"iat", now},
                             {"jti", base64URL(std::string(reinterpret_cast<char*>(jti), sizeof jti))},
                             {"access", access}};
  std::string input =
      base64URL(boost::json::serialize(header)) + "." + base64URL(boost::json::serialize(claims));
  TARVEX_ASSIGN_OR_RETURN(auto sig, signES256(options_.signing.key_pem, input));
  return input + "." + base64URL(sig);
}

util::Status TokenService::Start() {
  ServerOptions so;
  so.tls = true;
  so.cert_pem = options_.tls.cert_pem;
  so.key_pem = options_.tls.key_pem;
  server_ = std::make_unique<LoopbackServer>(so, [this](const RawRequest& req) {
    auto auth = req.headers.find("authorization");
    std::string want = "Basic " + util::Base64Encode(options_.username + ":" + options_.password);
    if (auth == req.headers.end() || auth->second != want) {
      ++refused_;
      return MakeResponse(401, R"({"errors":[{"code":"UNAUTHORIZED","message":"bad credentials"}]})");
    }
    std::string scope = queryValue(req.target, "scope");
    {
      std::lock_guard<std::mutex> lock(mu_);
      requested_.push_back(scope);
    }
    if (queryValue(req.target, "service") != options_.service) {
      return MakeResponse(400, R"({"errors":[{"code":"DENIED","message":"unknown service"}]})");
    }
    auto token = Mint(scope);
    if (!token.ok()) return MakeResponse(500, token.error().Message(), "text/plain");
    boost::json::object body{{"token", *token}, {"expires_in", expires_in_.load()}};
    return MakeResponse(200, boost::json::serialize(body));
  });
  return server_->Start();
}

void TokenService::Stop() {
  if (server_) server_->Stop();
}

std::string TokenService::Realm() const { return server_->Url() + "/token"; }

std::vector<std::string> TokenService::Requested() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requested_;
}

}  // namespace tarvex::testing
