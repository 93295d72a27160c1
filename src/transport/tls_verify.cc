#include "transport/tls_verify.h"

#include <arpa/inet.h>
#include <openssl/asn1.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "transport/url.h"

namespace tarvex::transport {
namespace {

std::string IPText(const ASN1_OCTET_STRING* ip) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (ip->length == 4) inet_ntop(AF_INET, ip->data, buf, sizeof(buf));
  if (ip->length == 16) inet_ntop(AF_INET6, ip->data, buf, sizeof(buf));
  return buf;
}

long ToEpoch(const ASN1_TIME* t) {
  struct tm tm {};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  return static_cast<long>(timegm(&tm));
}

std::string RFC3339(long t) {
  time_t tt = t;
  struct tm tm {};
  gmtime_r(&tt, &tm);
  char buf[32];
  strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Go's matchHostnames, enough for the legacy Common Name test.
bool MatchesHost(const std::string& pattern, const std::string& host) {
  if (pattern == host) return true;
  if (pattern.rfind("*.", 0) == 0) {
    size_t dot = host.find('.');
    return dot != std::string::npos && host.substr(dot) == pattern.substr(1);
  }
  return false;
}

}  // namespace

void ConfigureVerification(SSL* ssl, const std::string& name) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // Go never falls back to the subject's Common Name.
  X509_VERIFY_PARAM_set_hostflags(param,
                                  X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  if (IsIPAddress(name)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size());
  }
}

bool RecordVerification(VerifyState& state, bool preverified, X509_STORE_CTX* ctx) {
  if (preverified) return true;
  if (state.failed) return false;
  state.failed = true;
  state.error = X509_STORE_CTX_get_error(ctx);
  X509* cert = X509_STORE_CTX_get_current_cert(ctx);
  if (state.error == X509_V_ERR_HOSTNAME_MISMATCH || state.error == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    cert = X509_STORE_CTX_get0_cert(ctx);
  }
  if (cert == nullptr) return false;
  state.not_before = ToEpoch(X509_get0_notBefore(cert));
  state.not_after = ToEpoch(X509_get0_notAfter(cert));
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (names != nullptr) {
    state.has_san = true;
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
      const GENERAL_NAME* gn = sk_GENERAL_NAME_value(names, i);
      if (gn->type == GEN_DNS) {
        const unsigned char* data = ASN1_STRING_get0_data(gn->d.dNSName);
        state.dns_names.emplace_back(reinterpret_cast<const char*>(data), ASN1_STRING_length(gn->d.dNSName));
      } else if (gn->type == GEN_IPADD) {
        state.ip_addresses.push_back(IPText(gn->d.iPAddress));
      }
    }
    GENERAL_NAMES_free(names);
  }
  char cn[256] = {};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof(cn)) > 0) {
    state.common_name = cn;
  }
  return false;
}

std::string VerificationText(const VerifyState& state, const std::string& host) {
  switch (state.error) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: {
      if (!state.has_san && MatchesHost(state.common_name, host)) {
        return "x509: certificate relies on legacy Common Name field, use SANs instead";
      }
      std::string valid;
      if (IsIPAddress(host)) {
        if (state.ip_addresses.empty()) {
          return "x509: cannot validate certificate for " + host + " because it doesn't contain any IP SANs";
        }
        for (const auto& ip : state.ip_addresses) valid += (valid.empty() ? "" : ", ") + ip;
      } else {
        for (const auto& dns : state.dns_names) valid += (valid.empty() ? "" : ", ") + dns;
      }
      if (valid.empty()) return "x509: certificate is not valid for any names, but wanted to match " + host;
      return "x509: certificate is valid for " + valid + ", not " + host;
    }
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "x509: certificate has expired or is not yet valid: current time " + RFC3339(time(nullptr)) +
             " is after " + RFC3339(state.not_after);
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "x509: certificate has expired or is not yet valid: current time " + RFC3339(time(nullptr)) +
             " is before " + RFC3339(state.not_before);
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return "x509: certificate signed by unknown authority";
    default:
      return std::string("x509: ") + X509_verify_cert_error_string(state.error);
  }
}

}  // namespace tarvex::transport
