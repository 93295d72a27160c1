#pragma once

// Server certificate verification with the Go client's wording of failures
// ("x509: certificate signed by unknown authority", "x509: certificate is
// valid for a, b, not c").

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

namespace tarvex::transport {

struct VerifyState {
  bool failed = false;
  int error = 0;  // X509_V_ERR_*
  // Of the certificate that failed (the server's own for a name mismatch).
  std::vector<std::string> dns_names;
  std::vector<std::string> ip_addresses;
  std::string common_name;
  bool has_san = false;
  long not_before = 0;  // seconds since the epoch
  long not_after = 0;
};

// Sets the name (DNS or IP literal) the server's certificate must carry.
void ConfigureVerification(SSL* ssl, const std::string& name);

// The verify callback: records the first failure.
bool RecordVerification(VerifyState& state, bool preverified, X509_STORE_CTX* ctx);

// The x509 part of the error text for a recorded failure.
std::string VerificationText(const VerifyState& state, const std::string& name);

}  // namespace tarvex::transport
