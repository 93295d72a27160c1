#include "support/cert_gen.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tarvex::testing {
namespace {

struct X509Deleter {
  void operator()(X509* p) const { X509_free(p); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

X509Ptr Read(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return cert;
}

// X509_V_OK when leaf chains to ca for purpose at the current time.
int Verify(const std::string& ca_pem, const std::string& leaf_pem, int purpose) {
  X509Ptr ca = Read(ca_pem);
  X509Ptr leaf = Read(leaf_pem);
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, ca.get());
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf.get(), nullptr);
  X509_STORE_CTX_set_purpose(ctx, purpose);
  int ok = X509_verify_cert(ctx);
  int err = ok == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return err;
}

TEST(CertGenTest, IssuesServerAndClientCertificatesThatChainToTheCA) {
  auto ca = GenerateCA();
  ASSERT_TRUE(ca.ok()) << ca.error().Message();
  EXPECT_NE(ca->key_pem.find("PRIVATE KEY"), std::string::npos);

  CertRequest server;
  server.common_name = "api";
  server.dns_names = {"localhost"};
  server.ip_addresses = {"127.0.0.1"};
  server.server_auth = true;
  auto srv = IssueCert(*ca, server);
  ASSERT_TRUE(srv.ok()) << srv.error().Message();
  EXPECT_EQ(Verify(ca->cert_pem, srv->cert_pem, X509_PURPOSE_SSL_SERVER), X509_V_OK);
  X509Ptr leaf = Read(srv->cert_pem);
  EXPECT_EQ(X509_check_host(leaf.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_ip_asc(leaf.get(), "127.0.0.1", 0), 1);
  EXPECT_NE(X509_check_host(leaf.get(), "example.com", 0, 0, nullptr), 1);

  CertRequest client;
  client.common_name = "alice";
  client.organizations = {"devs", "ops"};
  client.client_auth = true;
  auto cli = IssueCert(*ca, client);
  ASSERT_TRUE(cli.ok());
  EXPECT_EQ(Verify(ca->cert_pem, cli->cert_pem, X509_PURPOSE_SSL_CLIENT), X509_V_OK);
  // A client certificate is no server certificate.
  EXPECT_NE(Verify(ca->cert_pem, cli->cert_pem, X509_PURPOSE_SSL_SERVER), X509_V_OK);
  char subject[256];
  X509_NAME_oneline(X509_get_subject_name(Read(cli->cert_pem).get()), subject, sizeof subject);
  EXPECT_STREQ(subject, "/O=devs/O=ops/CN=alice");
}

TEST(CertGenTest, RefusesForeignCAsAndMakesExpiredCertificatesOnRequest) {
  auto ca = GenerateCA();
  auto other = GenerateCA("other");
  ASSERT_TRUE(ca.ok() && other.ok());
  CertRequest req;
  req.common_name = "x";
  req.client_auth = true;
  auto cert = IssueCert(*ca, req);
  ASSERT_TRUE(cert.ok());
  EXPECT_NE(Verify(other->cert_pem, cert->cert_pem, X509_PURPOSE_SSL_CLIENT), X509_V_OK);

  req.not_before_offset_days = -10;
  req.valid_days = 2;
  auto expired = IssueCert(*ca, req);
  ASSERT_TRUE(expired.ok());
  EXPECT_EQ(Verify(ca->cert_pem, expired->cert_pem, X509_PURPOSE_SSL_CLIENT), X509_V_ERR_CERT_HAS_EXPIRED);

  EXPECT_FALSE(IssueCert(CertKeyPair{"junk", "junk"}, req).ok());
}

}  // namespace
}  // namespace tarvex::testing
