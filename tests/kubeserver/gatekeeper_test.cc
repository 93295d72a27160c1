#include "kubeserver/gatekeeper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "kubeserver/kube_server.h"
#include "kubeserver/test_client.h"

namespace tarvex::kubeserver {
namespace {

using ::testing::HasSubstr;

class GatekeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start().ok());
    PlayGatekeeper(server_);
    client_ =
        std::make_unique<TestClient>("127.0.0.1", server_.Port(),
                                     ClientCredentials{server_.CA().cert_pem, server_.AdminCert().cert_pem,
                                                       server_.AdminCert().key_pem, ""});
  }
  ClientResponse Post(const std::string& path, const std::string& body) {
    auto r = client_->Request("POST", path, body, "application/json");
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : ClientResponse{};
  }
  ClientResponse Apply(const std::string& path, const std::string& body) {
    auto r = client_->Request("PATCH", path + "?fieldManager=test&force=true", body,
                              "application/apply-patch+yaml");
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : ClientResponse{};
  }

  KubeServer server_;
  std::unique_ptr<TestClient> client_;
};

TEST_F(GatekeeperTest, AConstraintServedAtOnceDeniesObjectsWithoutItsLabels) {
  ASSERT_EQ(Apply("/apis/templates.gatekeeper.sh/v1beta1/constrainttemplates/needlabels",
                  R"({"apiVersion":"templates.gatekeeper.sh/v1beta1","kind":"ConstraintTemplate",
                      "metadata":{"name":"needlabels"},"spec":{"crd":{"spec":{"names":{"kind":"NeedLabels"}}}}})")
                .status,
            201);
  // No wait: the constraint kind is there as soon as the template is.
  ASSERT_EQ(Apply("/apis/constraints.gatekeeper.sh/v1beta1/needlabels/ns-must-have-team",
                  R"({"apiVersion":"constraints.gatekeeper.sh/v1beta1","kind":"NeedLabels",
                      "metadata":{"name":"ns-must-have-team"},
                      "spec":{"match":{"namespaces":["guarded"]},"parameters":{"labels":["team"]}}})")
                .status,
            201);

  auto bare_ns =
      Post("/api/v1/namespaces", R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"guarded"}})");
  EXPECT_EQ(bare_ns.status, 403);
  EXPECT_THAT(bare_ns.body,
              HasSubstr("admission webhook \\\"validation.gatekeeper.sh\\\" denied the request: "
                        "[ns-must-have-team] you must provide labels: {\\\"team\\\"}"));
  EXPECT_EQ(
      Post("/api/v1/namespaces",
           R"({"apiVersion":"v1","kind":"Namespace","metadata":{"name":"guarded","labels":{"team":"a"}}})")
          .status,
      201);
  const std::string pod = R"({"apiVersion":"v1","kind":"Pod","metadata":{"name":"p"},
                             "spec":{"containers":[{"name":"nginx","image":"nginx"}]}})";
  EXPECT_EQ(Post("/api/v1/namespaces/guarded/pods", pod).status, 403);
  EXPECT_EQ(Post("/api/v1/namespaces/default/pods", pod).status, 201);  // not a matched namespace
}

}  // namespace
}  // namespace tarvex::kubeserver
