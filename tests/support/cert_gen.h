#pragma once

// Test certificates made in memory with OpenSSL: a self-signed CA and leaf
// certificates it signs, all on EC P-256 keys so that a suite can make many.

#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::testing {

// A certificate and its private key, both PEM.
struct CertKeyPair {
  std::string cert_pem;
  std::string key_pem;
};

struct CertRequest {
  std::string common_name;
  // Subject O= entries; Kubernetes reads them as the user's groups.
  std::vector<std::string> organizations;
  std::vector<std::string> dns_names;
  std::vector<std::string> ip_addresses;
  bool server_auth = false;
  bool client_auth = false;
  int valid_days = 7;
  // Negative values make a certificate that has already expired.
  int not_before_offset_days = 0;
};

// A self-signed CA certificate valid for a few days.
util::Result<CertKeyPair> GenerateCA(const std::string& common_name = "kubeserver-ca");

// A leaf certificate for request, signed by ca.
util::Result<CertKeyPair> IssueCert(const CertKeyPair& ca, const CertRequest& request);

}  // namespace tarvex::testing
