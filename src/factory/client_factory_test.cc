#include "factory/client_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>

#include "argo/client.h"
#include "backup/client.h"
#include "cncf/registry/client.h"
#include "kube/client.h"
#include "support/files.h"
#include "support/kube_cluster.h"
#include "support/loopback_server.h"

namespace tarvex::factory {
namespace {

namespace fs = std::filesystem;

class ClientFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "kubeconfig").string();
    std::ofstream(path_) << "current-context: c\n"
                            "contexts: [{name: c, context: {cluster: k, user: u}}]\n"
                            "clusters: [{name: k, cluster: {server: \"https://127.0.0.1:6443\"}}]\n"
                            "users: [{name: u, user: {token: t}}]\n";
    factory_.SetKubeClientMaker([this](const std::string& path, const std::string& context) {
      ++builds_;
      return kube::NewKubeClient(path, context);
    });
  }

  tarvex::testing::TempDir temp_;
  fs::path dir_ = temp_.path();
  std::string path_;
  Options opts_;
  ClientFactory factory_{opts_};
  int builds_ = 0;
};

TEST_F(ClientFactoryTest, ReadsTheOptionsAtTheFirstRequestAndBuildsOnce) {
  opts_.KubeConfigPath = path_;  // set after the factory was made, as the flags are
  auto first = factory_.KubeClient();
  ASSERT_TRUE(first.ok()) << first.error().Message();
  auto longhorn = factory_.LonghornClient();
  ASSERT_TRUE(longhorn.ok()) << longhorn.error().Message();
  auto second = factory_.KubeClient();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->get(), second->get());
  EXPECT_EQ((*first)->RESTConfig().Host, "https://127.0.0.1:6443");
  auto longhorn_again = factory_.LonghornClient();
  ASSERT_TRUE(longhorn_again.ok());
  EXPECT_EQ(longhorn->get(), longhorn_again->get());
  EXPECT_EQ(builds_, 1);
}

TEST_F(ClientFactoryTest, ConnectionFailuresAreKubernetesLoadErrorsAndNotCached) {
  std::string missing = (dir_ / "missing").string();
  opts_.KubeConfigPath = missing;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto r = attempt == 0 ? factory_.KubeClient().error() : factory_.LonghornClient().error();
    EXPECT_EQ(r.Message(), "cannot load kubernetes client: did not find kubeconfig path " + missing +
                               ": stat " + missing + ": no such file or directory");
    const LoadError* le = r.As<LoadError>();
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(le->Client, "kubernetes");
    EXPECT_THAT(le->WrappedError.Message(), ::testing::StartsWith("did not find kubeconfig path"));
  }
  EXPECT_EQ(builds_, 2);

  opts_.KubeConfigPath = path_;
  opts_.KubeContext = "elsewhere";
  auto ctx = factory_.KubeClient();
  ASSERT_FALSE(ctx.ok());
  EXPECT_EQ(ctx.error().Message(), "cannot load kubernetes client: context \"elsewhere\" does not exist");

  opts_.KubeContext = "";
  EXPECT_TRUE(factory_.KubeClient().ok());
}

TEST_F(ClientFactoryTest, ArgoClientSharesTheConnectionAndIsKeptOnceBuilt) {
  opts_.KubeConfigPath = path_;
  auto argo = factory_.ArgoClient();
  ASSERT_TRUE(argo.ok()) << argo.error().Message();
  ASSERT_TRUE(factory_.KubeClient().ok());
  auto again = factory_.ArgoClient();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(argo->get(), again->get());
  EXPECT_EQ(builds_, 1);
}

TEST_F(ClientFactoryTest, ArgoClientWithoutAConnectionIsAKubernetesLoadErrorOnly) {
  opts_.KubeConfigPath = (dir_ / "missing").string();
  auto argo = factory_.ArgoClient();
  ASSERT_FALSE(argo.ok());
  EXPECT_THAT(argo.error().Message(), ::testing::StartsWith("cannot load kubernetes client: did not find"));
  EXPECT_THAT(argo.error().Message(), ::testing::Not(::testing::HasSubstr("argocd")));
  EXPECT_EQ(argo.error().As<LoadError>()->Client, "kubernetes");
}

TEST_F(ClientFactoryTest, BackupClientTakesTheOptionsOfTheFirstRequestOnly) {
  opts_.KubeConfigPath = path_;
  auto first = factory_.BackupClient({backup::WithNamespace("dr")});
  ASSERT_TRUE(first.ok()) << first.error().Message();
  auto second = factory_.BackupClient({backup::WithNamespace("other")});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->get(), second->get());
  auto* client = dynamic_cast<backup::Client*>(first->get());
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->Namespace(), "dr");
  EXPECT_EQ(builds_, 1);
}

TEST_F(ClientFactoryTest, BackupClientWithoutAConnectionIsAKubernetesLoadError) {
  opts_.KubeConfigPath = (dir_ / "missing").string();
  auto made = factory_.BackupClient({});
  ASSERT_FALSE(made.ok());
  EXPECT_THAT(made.error().Message(), ::testing::StartsWith("cannot load kubernetes client: did not find"));
  EXPECT_EQ(made.error().As<LoadError>()->Client, "kubernetes");
}

TEST_F(ClientFactoryTest, RegistryClientNamesTheConnectionFailureInsideItsOwn) {
  std::string missing = (dir_ / "missing").string();
  opts_.KubeConfigPath = missing;
  auto r = factory_.RegistryClient();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(),
            "cannot load registry client: cannot load kubernetes client: did not find "
            "kubeconfig path " +
                missing + ": stat " + missing + ": no such file or directory");
  ASSERT_NE(r.error().As<LoadError>(), nullptr);
  EXPECT_EQ(r.error().As<LoadError>()->Client, "registry");
}

class RegistryClientFactoryTest : public tarvex::testing::KubeClusterTest {};

TEST_F(RegistryClientFactoryTest, MissingCredentialsAreARegistryLoadErrorAndNothingIsCached) {
  Options opts;
  opts.KubeConfigPath = kubeconfig_;
  ClientFactory factory(opts);
  auto missing = factory.RegistryClient();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(
      missing.error().Message(),
      "cannot load registry client: could not get credentials for docker registry: failed to get docker "
      "registry credentials: secrets \"docker-registry-credentials\" not found");

  ASSERT_TRUE(
      server_
          .Seed(boost::json::parse(R"([{"apiVersion":"v1","kind":"Namespace","metadata":{"name":"tarvex"}},
      {"apiVersion":"v1","kind":"Secret","metadata":{"name":"docker-registry-credentials","namespace":"tarvex"},
       "data":{"username":"dXNlcg==","password":"cGFzcw=="}}])"))
          .ok());
  auto built = factory.RegistryClient();
  ASSERT_TRUE(built.ok()) << built.error().Message();
  auto again = factory.RegistryClient();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(built->get(), again->get());
}

class ClientFactoryPoolTest : public tarvex::testing::KubeClusterTest {};

// manifest diff lists the applications and then reads the secrets: one pool,
// so one TLS handshake where the Argo CD client's own connection made two.
TEST_F(ClientFactoryPoolTest, TheArgoCDClientSharesTheKubernetesConnectionsPool) {
  tarvex::testing::ConnectProxy proxy;  // one CONNECT for each connection made
  ASSERT_TRUE(proxy.Start().ok());
  std::string text = tarvex::testing::ReadFile(kubeconfig_);
  const std::string server = "server: " + server_.Url();
  size_t at = text.find(server);
  ASSERT_NE(at, std::string::npos) << text;
  size_t line = text.rfind('\n', at) + 1;
  text.insert(at + server.size(), "\n" + text.substr(line, at - line) + "proxy-url: " + proxy.Url());
  const std::string proxied = dir_.Write("proxied", text);

  Options opts;
  opts.KubeConfigPath = proxied;
  ClientFactory factory(opts);
  auto argo = factory.ArgoClient();
  ASSERT_TRUE(argo.ok()) << argo.error().Message();
  (void)(*argo)->List();  // whatever the answer, over a connection
  auto kube = factory.KubeClient();
  ASSERT_TRUE(kube.ok()) << kube.error().Message();
  (void)(*kube)->RESTClient().Secrets("tarvex").Get("tandrel-secrets");
  EXPECT_EQ(proxy.Targets().size(), 1u) << ::testing::PrintToString(proxy.Targets());
}

}  // namespace
}  // namespace tarvex::factory
