#include "cmd/manifest/apply.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "argo/client.h"
#include "cmd/manifest/suite_cluster_test.h"

namespace tarvex::cmd::manifest {
namespace {

using ::testing::HasSubstr;
using namespace tarvex::cmd::manifest::testing;

class ApplyTest : public SuiteClusterTest {
 protected:
  util::Status Apply(bool dry_run, const std::string& json = kSuiteConfig) {
    applyManifestOptions o(cmd::IOStreams{in_, out_, err_}, factory_);
    o.loader = Loader();
    o.observerGetter = registry_.ObserverGetterFunc();
    o.dryRun = dry_run;
    TARVEX_RETURN_IF_ERROR(o.Complete({Config(json)}));
    return o.Run();
  }
};

TEST_F(ApplyTest, LiveEqualToDesiredListsNothing) {
  Install(Desired());
  auto s = Apply(true);
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ApplyTest, DryRunListsCreatedUpdatedAndDeletedInProductOrder) {
  apis::Manifest live = Desired();
  live.Glimmora.reset();                                   // to be created
  live.Tandrel->EnableUpdateServer = true;                 // to be updated
  live.CogCenter->ExternalObjectStorage->S3->Port = 9000;  // to be updated, deep inside
  live.QuilleryWeb = apis::QuilleryWeb{};                  // to be deleted
  Install(live);
  auto s = Apply(true);
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(out_.str(),
            "cogcenter updated (dry-run)\n"
            "glimmora created (dry-run)\n"
            "tandrel updated (dry-run)\n"
            "quilleryweb deleted (dry-run)\n");
}

TEST_F(ApplyTest, WithoutDryRunPrintsNothingAndWarnsThatNothingChanged) {
  apis::Manifest live = Desired();
  live.Glimmora.reset();
  Install(live);
  server_.ClearRequests();
  auto s = Apply(false);
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "Warning: the update is allowed; nothing was changed in the cluster (use --dry-run to see what "
            "would change)\n");
  for (const auto& r : server_.Requests()) EXPECT_EQ(r.method, "GET") << r.target;
}

TEST_F(ApplyTest, CogCenterCannotGainAnExternalConfiguration) {
  apis::Manifest live = Desired();
  live.CogCenter->ExternalConfiguration.reset();
  Install(live);
  auto added = Apply(true);
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().Message(), "cannot add external configuration for product cogcenter");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(ApplyTest, CogCenterCannotLoseItsExternalConfiguration) {
  Install(Desired());
  std::string config = kSuiteConfig;
  const size_t from = config.find("\"cogcenter\"");
  const size_t to = config.find("\"pell_center\"");
  config.replace(from, to - from, "\"cogcenter\": {\"enabled\": true},\n  ");
  auto removed = Apply(true, config);
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().Message(), "cannot remove external configuration for product cogcenter");
}

TEST_F(ApplyTest, ClusterFailuresAreNamedByTheStepThatFailed) {
  Install(Desired());
  ASSERT_TRUE(server_
                  .ModifyObject("argoproj.io/v1alpha1", "Application", "argocd", "ferroops",
                                [](boost::json::object& o, bool) {
                                  o["spec"].as_object()["source"].as_object()["helm"].as_object()["values"] =
                                      "databaseConnectionString: not-base64!\n";
                                  return util::Ok();
                                })
                  .ok());
  auto s = Apply(true);
  ASSERT_FALSE(s.ok());
  EXPECT_THAT(
      s.error().Message(),
      ::testing::StartsWith("cannot get live manifest from cluster: cannot create manifest for product "
                            "ferroops: cannot decode b64 sql connection string for ferro_ops: "));

  opts_.KubeConfigPath = files_.Path("missing-kubeconfig");
  factory::ClientFactory unconnected(opts_);
  applyManifestOptions o(cmd::IOStreams{in_, out_, err_}, unconnected);
  o.loader = Loader();
  o.observerGetter = registry_.ObserverGetterFunc();
  ASSERT_TRUE(o.Complete({Config()}).ok());
  auto no_cluster = o.Run();
  ASSERT_FALSE(no_cluster.ok());
  EXPECT_THAT(
      no_cluster.error().Message(),
      ::testing::StartsWith("cannot create kube client: cannot load kubernetes client: did not find"));
}

TEST_F(ApplyTest, AnApplicationWhoseValuesAreAnObjectStopsTheLiveManifest) {
  Install(Desired());
  // The same values as a valuesObject: read as empty, the Tandrel's flags
  // would come out false and the dry run would list a change that is not
  // there.
  ASSERT_TRUE(server_
                  .ModifyObject("argoproj.io/v1alpha1", "Application", "argocd", "tandrel",
                                [](boost::json::object& o, bool) {
                                  auto& helm =
                                      o["spec"].as_object()["source"].as_object()["helm"].as_object();
                                  helm.erase("values");
                                  helm["valuesObject"] = {{"testferro", {{"enabled", true}}}};
                                  return util::Ok();
                                })
                  .ok());
  auto s = Apply(true);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(),
            "cannot get live manifest from cluster: cannot create manifest for product tandrel: cannot "
            "unmarshal values for \"tandrel\": the helm values are given in spec.source.helm.valuesObject, "
            "which is not read; only a spec.source.helm.values text is");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(ApplyTest, TheLiveManifestComesFromTheCataloguesObservers) {
  ASSERT_TRUE(
      server_.Seed(tarvex::testing::ArgoApplication("bq", "externalStorageType: s3\nbasePath: /bq\n")).ok());
  ASSERT_TRUE(
      server_
          .Seed(tarvex::testing::ProductSecret("bq-external-storage-secret",
                                               {{"STORAGE_TYPE", "S3"}, {"REGION", "eu"}, {"PORT", "9000"}}))
          .ok());
  ASSERT_TRUE(server_.Seed(tarvex::testing::ArgoApplication("Tandrel", "testferro: {enabled: true}\n")).ok());
  ASSERT_TRUE(server_.Seed(tarvex::testing::ArgoApplication("redis-cluster", std::nullopt)).ok());
  auto kube = factory_.KubeClient();
  auto argo = factory_.ArgoClient();
  ASSERT_TRUE(kube.ok() && argo.ok());
  auto live = (*argo)->GetManifest(registry_.ObserverGetterFunc(), (*kube)->RESTClient());
  ASSERT_TRUE(live.ok()) << live.error().Message();
  EXPECT_EQ(live->GetProductList(), std::vector<std::string>{"quins"});
  ASSERT_TRUE(live->Quins->ExternalObjectStorage.has_value());
  EXPECT_EQ(live->Quins->ExternalObjectStorage->S3->Region, "eu");
  EXPECT_EQ(live->Quins->ExternalObjectStorage->S3->Port, 9000);
}

TEST(PrintDryRun, DeepEqualityFollowsOptionalsIntoLists) {
  apis::Manifest desired, live;
  desired.CogCenter.emplace();
  live.CogCenter.emplace();
  desired.CogCenter->ExternalConfiguration.emplace();
  live.CogCenter->ExternalConfiguration.emplace();
  live.CogCenter->ExternalConfiguration->PellCenterURLs = {"https://p.example.test"};
  std::ostringstream out;
  ASSERT_TRUE(printDryRun(desired, live, out).ok());
  EXPECT_EQ(out.str(), "cogcenter updated (dry-run)\n");
  out.str("");
  ASSERT_TRUE(printDryRun(live, live, out).ok());
  EXPECT_EQ(out.str(), "");
}

TEST(PrintDryRun, AStreamThatRefusesTheListingIsAnError) {
  apis::Manifest desired, live;
  desired.Glimmora.emplace();
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  auto status = printDryRun(desired, live, broken);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Message(),
            "cannot write the dry-run listing: write /dev/stdout: input/output error");
}

}  // namespace
}  // namespace tarvex::cmd::manifest
