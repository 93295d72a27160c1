#pragma once

// For this module's tests: a fresh test API server and a connection to it as
// its admin, with a temporary directory of the test's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "kube/client.h"
#include "kubeserver/kube_server.h"
#include "support/files.h"

namespace tarvex::kube {

class KubeServerTest : public ::testing::Test {
 protected:
  explicit KubeServerTest(kubeserver::ServerOptions options = {}) : server_(options) {}

  void SetUp() override {
    ASSERT_TRUE(server_.Start().ok());
    std::string path = (dir_ / "kubeconfig").string();
    ASSERT_TRUE(server_.WriteKubeconfig(path).ok());
    auto client = NewKubeClient(path, "");
    ASSERT_TRUE(client.ok()) << client.error().Message();
    client_ = *client;
  }
  void TearDown() override { server_.Stop(); }

  static boost::json::object Pod(const std::string& ns, const std::string& name, const std::string& app) {
    return boost::json::parse(R"({"apiVersion":"v1","kind":"Pod","metadata":{"name":")" + name +
                              R"(","namespace":")" + ns + R"(","labels":{"app":")" + app +
                              R"("}},"spec":{"containers":[{"name":"c","image":"i"}]}})")
        .as_object();
  }

  kubeserver::KubeServer server_;
  tarvex::testing::TempDir temp_;
  std::filesystem::path dir_ = temp_.path();
  std::shared_ptr<Client> client_;
};

}  // namespace tarvex::kube
