#include "argo/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>

#include "argo/application.h"
#include "kube/client.h"
#include "log/logger.h"
#include "support/captured_log.h"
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
    std::lock_guard<std::mutex> lock(mu_);  // observations run at once
    seen_.push_back(app->Name + "->" + product.Name() + ":" + app->HelmValues.value_or("(none)"));
    if (app->Name == fail_on_) return util::Error::New("bad values");
    return util::Ok();
  }

 private:
  std::vector<std::string>& seen_;
  std::string fail_on_;
  mutable std::mutex mu_;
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

// Logs what it observes; fails on the applications named; and waits, for a
// bounded time, until `together` observations are under way at once.
class ConcurrentObserver : public extensions::Observer {
 public:
  ConcurrentObserver(std::set<std::string> fail_on, int together)
      : fail_on_(std::move(fail_on)), together_(together) {}
  util::Status Observe(const ApplicationResource* app, const kube::TypedClient&,
                       apis::Product&) const override {
    {
      std::unique_lock<std::mutex> lock(mu_);
      ++inside_;
      most_ = std::max(most_, inside_);
      cv_.notify_all();
      cv_.wait_for(lock, std::chrono::seconds(2), [&] { return most_ >= together_; });
      --inside_;
    }
    log::Info("observed " + app->Name);
    if (fail_on_.count(app->Name) != 0) return util::Error::New("bad values");
    log::Info("done " + app->Name);
    return util::Ok();
  }
  int Most() const {
    std::lock_guard<std::mutex> lock(mu_);
    return most_;
  }

 private:
  std::set<std::string> fail_on_;
  int together_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  mutable int inside_ = 0;
  mutable int most_ = 0;
};

TEST_F(ArgoClientTest, ObservationsRunTogetherYetLogAndFailInListOrder) {
  for (const char* name : {"bq", "cogcenter", "ferrohub", "ferroops", "fsdrovlings", "glimmora", "platform",
                           "scrivellore", "tallyservice", "tandrel", "taskdelving", "testwarden"})
    Seed(ArgoApplication(name, "a: 1\n"));
  auto observer = std::make_shared<ConcurrentObserver>(std::set<std::string>{"glimmora", "testwarden"}, 8);
  extensions::ObserverGetter observers = [observer](const std::string&) { return observer; };
  tarvex::testing::CapturedLog logged(log::Level::Info, log::Format::Text);
  auto live = client_->GetManifest(observers, connection_->RESTClient());

  // Eight of the twelve at once, never more, and yet the first failure in
  // the list's order is the one reported, as in a run one after the other.
  EXPECT_EQ(observer->Most(), 8);
  ASSERT_FALSE(live.ok());
  EXPECT_EQ(live.error().Message(), "cannot create manifest for product glimmora: bad values");
  std::vector<std::string> messages;
  std::istringstream lines(logged.Text());
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find("msg=\"");
    if (at != std::string::npos) messages.push_back(line.substr(at + 5, line.find('"', at + 5) - at - 5));
  }
  EXPECT_THAT(
      messages,
      ElementsAre("observing application bq", "observed bq", "done bq", "observing application cogcenter",
                  "observed cogcenter", "done cogcenter", "observing application ferrohub",
                  "observed ferrohub", "done ferrohub", "observing application ferroops", "observed ferroops",
                  "done ferroops", "observing application fsdrovlings", "observed fsdrovlings",
                  "done fsdrovlings", "observing application glimmora", "observed glimmora"));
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

// Argo CD renders with valuesObject over values, and with spec.sources
// instead of spec.source when there are sources: there the values text alone
// is not what the chart receives.
TEST(ApplicationResource, NamesHelmValuesGivenOutsideTheValuesText) {
  auto helm = [](boost::json::object h) {
    return boost::json::object{{"chart", "tandrel"}, {"helm", std::move(h)}};
  };
  struct Case {
    const char* what;
    boost::json::object spec;
    std::string unread;
  };
  const Case cases[] = {
      {"values text", {{"source", helm({{"values", "a: 1\n"}})}}, ""},
      {"value files only", {{"source", helm({{"valueFiles", boost::json::array{"values-prod.yaml"}}})}}, ""},
      {"valuesObject", {{"source", helm({{"valuesObject", {{"a", 1}}}})}}, "spec.source.helm.valuesObject"},
      {"valuesObject and values",
       {{"source", helm({{"values", "a: 1\n"}, {"valuesObject", {{"a", 2}}}})}},
       "spec.source.helm.valuesObject"},
      {"null valuesObject", {{"source", helm({{"values", "a: 1\n"}, {"valuesObject", nullptr}})}}, ""},
      {"parameters (argocd app set -p)",
       {{"source",
         helm({{"values", "a: 1\n"},
               {"parameters", boost::json::array{{{"name", "testferro.enabled"}, {"value", "false"}}}}})}},
       "spec.source.helm.parameters"},
      {"no parameters", {{"source", helm({{"values", "a: 1\n"}, {"parameters", boost::json::array{}}})}}, ""},
      {"file parameters",
       {{"source", helm({{"fileParameters", boost::json::array{{{"name", "cert"}, {"path", "c.pem"}}}}})}},
       "spec.source.helm.fileParameters"},
      {"sources with values",
       {{"sources", boost::json::array{{{"repoURL", "https://git.example.test/ferro"}, {"ref", "values"}},
                                       helm({{"values", "a: 1\n"}})}}},
       "spec.sources"},
      {"sources with valuesObject",
       {{"sources", boost::json::array{helm({{"valuesObject", {{"a", 1}}}})}}},
       "spec.sources"},
      {"sources without helm values",
       {{"sources", boost::json::array{helm({{"valueFiles", boost::json::array{"$values/t.yaml"}}})}}},
       ""},
      {"no source at all", {}, ""},
  };
  for (const Case& c : cases) {
    boost::json::object object{{"metadata", {{"name", "tandrel"}}}, {"spec", c.spec}};
    EXPECT_EQ(ApplicationResource::FromObject(object).UnreadHelmValues, c.unread) << c.what;
  }
}

}  // namespace
}  // namespace tarvex::argo
