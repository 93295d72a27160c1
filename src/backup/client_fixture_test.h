#pragma once

// A test cluster with a stand-in Velero and a backup client connected to it.

#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <memory>

#include "backup/client.h"
#include "kube/objects.h"
#include "support/kube_cluster.h"
#include "support/velero.h"

namespace tarvex::backup {

class VeleroClusterTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    velero_.Start();
    auto client = NewForConfig(connection_->RESTConfig());
    ASSERT_TRUE(client.ok()) << client.error().Message();
    client_ = *client;
  }

  // The stored Velero object of that kind, or an empty object.
  boost::json::object Stored(const std::string& kind, const std::string& name) {
    auto obj = server_.GetObject("velero.io/v1", kind, "velero", name);
    return obj.ok() ? *obj : boost::json::object();
  }

  void Seed(const boost::json::object& obj) { ASSERT_TRUE(server_.Seed(obj).ok()); }

  tarvex::testing::FakeVelero velero_{server_};
  std::shared_ptr<Client> client_;
};

}  // namespace tarvex::backup
