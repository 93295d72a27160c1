#include "argo/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "argo/application.h"
#include "kube/client.h"
#include "log/logger.h"
#include "support/kube_cluster.h"
#include "support/suite_cluster.h"

namespace tarvex::argo {
namespace {

using tarvex::testing::ArgoApplication;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records which application it saw for which record, and fails where told.
class RecordingObserver : public extensions::Observer {
 public:
  explicit RecordingObserver(std::vector<std::string>& seen, std::string fail_on = "")
      : seen_(seen), fail_on_(std::move(fail_on)) {}
  util::Status Observe(const ApplicationResource* app, const kube::TypedClient&,
                       apis::Product& product) const override {
    seen_.push_back(app->Name + "->" + product.Name() + ":" + app->HelmValues.value_or("(none)"));
    if (app->Name == fail_on_) return util::Error::New("bad values");
    return util::Ok();
  }

 private:
  std::vector<std::string>& seen_;
  std::string fail_on_;
};

class ArgoClientTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tarvex::testing::PrepareSuiteCluster(server_).ok());
    auto client = NewForConfig(connection_->RESTConfig());
    ASSERT_TRUE(client.ok()) << client.error().Message();
    client_ = *client;
  }
  void Seed(const boost::json::object& o) { ASSERT_TRUE(server_.Seed(o).ok()); }

  extensions::ObserverGetter Observers(std::vector<std::string>& seen, std::string fail_on = "") {
    auto observer = std::make_shared<RecordingObserver>(seen, std::move(fail_on));
    return [observer](const std::string& name) -> std::shared_ptr<const extensions::Observer> {
      // Like the catalogue: no observer for these three.
      if (name == "pell_center" || name == "processdelving" || name == "quilleryweb") return nullptr;
      return observer;
    };
  }

  std::shared_ptr<Client> client_;
};

TEST_F(ArgoClientTest, ListSummarisesEveryApplicationWithItsHealth) {
  Seed(ArgoApplication("tandrel", "a: 1\n", "Healthy"));
  Seed(ArgoApplication("redis-cluster", std::nullopt, "Degraded"));
  Seed(ArgoApplication("webhook", std::nullopt, "Progressing"));
  Seed(ArgoApplication("bq", std::nullopt, ""));
  auto list = client_->List();
  ASSERT_TRUE(list.ok()) << list.error().Message();
  std::vector<std::string> got;
  for (const auto& a : *list) got.push_back(a.Name + " " + a.Version + " " + a.HealthStatus);
  EXPECT_THAT(got,
              ::testing::UnorderedElementsAre("tandrel 24.10.3 Healthy", "redis-cluster 24.10.3 Unhealthy",
                                              "webhook 24.10.3 Unknown", "bq 24.10.3 Unknown"));
  EXPECT_EQ((Application{"tandrel", "", "Healthy"}).JSON(), R"({"name":"tandrel","health":"Healthy"})");
}

TEST_F(ArgoClientTest, LiveManifestHasARecordPerProductApplicationObservedByName) {
  Seed(ArgoApplication("bq", "externalStorageType: ceph\n"));
  Seed(ArgoApplication("pellcenter", std::nullopt));
  Seed(ArgoApplication("Tandrel", "x: 1\n"));
  Seed(ArgoApplication("redis-cluster", "y: 2\n"));
  Seed(ArgoApplication("taskdelving", std::nullopt));
  std::vector<std::string> seen;
  auto live = client_->GetManifest(Observers(seen), connection_->RESTClient());
  ASSERT_TRUE(live.ok()) << live.error().Message();
  EXPECT_EQ(live->GetProductList(), (std::vector<std::string>{"pell_center", "quins", "task_delving"}));
  EXPECT_THAT(seen, ::testing::UnorderedElementsAre("bq->quins:externalStorageType: ceph\n",
                                                    "taskdelving->task_delving:(none)"));
}

TEST_F(ArgoClientTest, NoApplicationsGiveAnEmptyManifest) {
  std::vector<std::string> seen;
  auto live = client_->GetManifest(Observers(seen), connection_->RESTClient());
  ASSERT_TRUE(live.ok()) << live.error().Message();
  EXPECT_EQ(*live, apis::Manifest{});
  EXPECT_TRUE(seen.empty());
}

TEST_F(ArgoClientTest, AnObserverFailureNamesTheApplication) {
  Seed(ArgoApplication("testwarden", "a: 1\n"));
  std::vector<std::string> seen;
  auto live = client_->GetManifest(Observers(seen, "testwarden"), connection_->RESTClient());
  ASSERT_FALSE(live.ok());
  EXPECT_EQ(live.error().Message(), "cannot create manifest for product testwarden: bad values");
}

TEST_F(ArgoClientTest, ListingFailuresNameTheNamespace) {
  server_.DenyUser(kubeserver::KubeServer::kAdminUser);
  std::vector<std::string> seen;
  auto live = client_->GetManifest(Observers(seen), connection_->RESTClient());
  ASSERT_FALSE(live.ok());
  EXPECT_THAT(live.error().Message(),
              ::testing::StartsWith("cannot list argo applications in namespace argocd: "));
  auto list = client_->List();
  ASSERT_FALSE(list.ok());
  EXPECT_THAT(list.error().Message(),
              ::testing::StartsWith("cannot list argo applications in namespace argocd: "));
}

TEST(ApplicationResource, ReadsTheFieldsItNamesAndNoHelmSectionMeansNoValues) {
  auto with =
      ApplicationResource::FromObject(tarvex::testing::ArgoApplication("glimmora", "k: v\n", "Degraded"));
  EXPECT_EQ(with.Name, "glimmora");
  EXPECT_EQ(with.TargetRevision, "24.10.3");
  EXPECT_EQ(with.HealthStatus, "Degraded");
  EXPECT_EQ(with.HelmValues, "k: v\n");
  EXPECT_THAT(with.LogView(), ::testing::Not(HasSubstr("k: v")));
  auto without = ApplicationResource::FromObject(tarvex::testing::ArgoApplication("glimmora", std::nullopt));
  EXPECT_FALSE(without.HelmValues.has_value());
}

}  // namespace
}  // namespace tarvex::argo
