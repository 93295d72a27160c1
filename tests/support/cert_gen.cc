#include "support/cert_gen.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tarvex::testing {
namespace {

struct Deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
template <class T>
using Ptr = std::unique_ptr<T, Deleter>;

util::Error OpenSslError(const char* what) {
  unsigned long code = ERR_get_error();
  char buf[256] = {0};
  if (code != 0) ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return util::Errorf("cannot {}: {}", what, code != 0 ? buf : "unknown openssl error");
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

util::Result<std::string> KeyPem(EVP_PKEY* key) {
  Ptr<BIO> bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) {
    return OpenSslError("write private key");
  }
  return BioText(bio.get());
}

util::Result<std::string> CertPem(X509* cert) {
  Ptr<BIO> bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_X509(bio.get(), cert)) return OpenSslError("write certificate");
  return BioText(bio.get());
}

util::Status AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  Ptr<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  if (!ext) return OpenSslError("make certificate extension");
  if (!X509_add_ext(cert, ext.get(), -1)) return OpenSslError("add certificate extension");
  return util::Ok();
}

util::Result<Ptr<X509>> NewCert(EVP_PKEY* key, const std::string& cn, const std::vector<std::string>& orgs,
                                int valid_days, int offset_days) {
  Ptr<X509> cert(X509_new());
  if (!cert) return OpenSslError("allocate certificate");
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return OpenSslError("make serial number");
  serial[0] &= 0x7f;  // a positive serial
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Backdated by an hour so that clock skew between processes does not matter.
  long start = static_cast<long>(offset_days) * 86400 - 3600;
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), start);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), start + 3600 + static_cast<long>(valid_days) * 86400);
  X509_NAME* name = X509_get_subject_name(cert.get());
  for (const auto& o : orgs) {
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(o.c_str()),
                               -1, -1, 0);
  }
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()),
                             -1, -1, 0);
  if (!X509_set_pubkey(cert.get(), key)) return OpenSslError("set public key");
  return cert;
}

util::Result<Ptr<EVP_PKEY>> NewKey() {
  Ptr<EVP_PKEY> key(EVP_EC_gen("P-256"));
  if (!key) return OpenSslError("generate key");
  return key;
}

util::Result<Ptr<X509>> ReadCert(const std::string& pem) {
  Ptr<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Ptr<X509> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) return OpenSslError("read CA certificate");
  return cert;
}

util::Result<Ptr<EVP_PKEY>> ReadKey(const std::string& pem) {
  Ptr<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return OpenSslError("read CA key");
  return key;
}

}  // namespace

util::Result<CertKeyPair> GenerateCA(const std::string& common_name) {
  TARVEX_ASSIGN_OR_RETURN(auto key, NewKey());
  TARVEX_ASSIGN_OR_RETURN(auto cert, NewCert(key.get(), common_name, {}, 7, 0));
  X509* c = cert.get();
  X509_set_issuer_name(c, X509_get_subject_name(c));
  TARVEX_RETURN_IF_ERROR(AddExtension(c, c, NID_basic_constraints, "critical,CA:TRUE"));
  TARVEX_RETURN_IF_ERROR(AddExtension(c, c, NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature"));
  TARVEX_RETURN_IF_ERROR(AddExtension(c, c, NID_subject_key_identifier, "hash"));
  if (!X509_sign(c, key.get(), EVP_sha256())) return OpenSslError("sign CA certificate");
  TARVEX_ASSIGN_OR_RETURN(auto cert_pem, CertPem(c));
  TARVEX_ASSIGN_OR_RETURN(auto key_pem, KeyPem(key.get()));
  return CertKeyPair{cert_pem, key_pem};
}

util::Result<CertKeyPair> IssueCert(const CertKeyPair& ca, const CertRequest& request) {
  TARVEX_ASSIGN_OR_RETURN(auto ca_cert, ReadCert(ca.cert_pem));
  TARVEX_ASSIGN_OR_RETURN(auto ca_key, ReadKey(ca.key_pem));
  TARVEX_ASSIGN_OR_RETURN(auto key, NewKey());
  TARVEX_ASSIGN_OR_RETURN(auto cert, NewCert(key.get(), request.common_name, request.organizations,
                                             request.valid_days, request.not_before_offset_days));
  X509* c = cert.get();
  X509_set_issuer_name(c, X509_get_subject_name(ca_cert.get()));
  TARVEX_RETURN_IF_ERROR(AddExtension(c, ca_cert.get(), NID_basic_constraints, "critical,CA:FALSE"));
  TARVEX_RETURN_IF_ERROR(
      AddExtension(c, ca_cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment"));
  std::string eku;
  if (request.server_auth) eku = "serverAuth";
  if (request.client_auth) eku += eku.empty() ? "clientAuth" : ",clientAuth";
  if (!eku.empty()) TARVEX_RETURN_IF_ERROR(AddExtension(c, ca_cert.get(), NID_ext_key_usage, eku));
  std::string san;
  for (const auto& d : request.dns_names) san += (san.empty() ? "DNS:" : ",DNS:") + d;
  for (const auto& ip : request.ip_addresses) san += (san.empty() ? "IP:" : ",IP:") + ip;
  if (!san.empty()) TARVEX_RETURN_IF_ERROR(AddExtension(c, ca_cert.get(), NID_subject_alt_name, san));
  TARVEX_RETURN_IF_ERROR(AddExtension(c, ca_cert.get(), NID_authority_key_identifier, "keyid:always"));
  if (!X509_sign(c, ca_key.get(), EVP_sha256())) return OpenSslError("sign certificate");
  TARVEX_ASSIGN_OR_RETURN(auto cert_pem, CertPem(c));
  TARVEX_ASSIGN_OR_RETURN(auto key_pem, KeyPem(key.get()));
  return CertKeyPair{cert_pem, key_pem};
}

}  // namespace tarvex::testing
