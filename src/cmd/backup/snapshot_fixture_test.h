#pragma once

// The snapshot group as the root command runs it, against a test cluster
// with a stand-in Velero, through the real client factory.

#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>

#include "cmd/backup/snapshot.h"
#include "factory/client_factory.h"
#include "kube/objects.h"
#include "support/kube_cluster.h"
#include "support/velero.h"
#include "util/base64.h"

namespace tarvex::cmd::backup {

struct Outcome {
  util::Status status;
  std::string out;
  std::string err;
  std::string message() const { return status.ok() ? "" : status.error().Message(); }
};

class SnapshotCommandTest : public tarvex::testing::KubeClusterTest {
 protected:
  void SetUp() override {
    tarvex::testing::KubeClusterTest::SetUp();
    if (HasFatalFailure()) return;
    velero_.Start();
    opts_.KubeConfigPath = kubeconfig_;
    // Tables print times in the local zone.
    setenv("TZ", "UTC0", 1);
    tzset();
  }

  // Runs "tarvexctl snapshot <args>" with stdin.
  Outcome Run(const std::vector<std::string>& args, const std::string& stdin_text = "") {
    factory::ClientFactory f(opts_);
    std::istringstream in(stdin_text);
    std::ostringstream out, err;
    cmd::GlobalOptions g;
    cli::Command root;
    root.use = "tarvexctl";
    root.silence_usage = true;
    root.SetIn(in);
    root.SetOut(out);
    root.SetErr(err);
    root.AddCommand(NewSnapshotCommand({in, out, err}, f, g));
    std::vector<std::string> full = {"snapshot"};
    full.insert(full.end(), args.begin(), args.end());
    Outcome o{root.Execute(full), "", ""};
    o.out = out.str();
    o.err = err.str();
    return o;
  }

  void SeedDRConfig(const std::map<std::string, std::string>& values) {
    boost::json::object data;
    for (const auto& [k, v] : values) data[k] = util::Base64Encode(v);
    ASSERT_TRUE(server_
                    .Seed(boost::json::object{
                        {"apiVersion", "v1"},
                        {"kind", "Secret"},
                        {"metadata", {{"name", "disaster-recovery-config"}, {"namespace", "velero"}}},
                        {"data", data}})
                    .ok());
  }
  void SeedDRConfig() {
    SeedDRConfig({{"SCHEDULEDEFAULTNAME", "daily"},
                  {"SCHEDULEEXPR", "0 1 * * *"},
                  {"RETENTION", "720h"},
                  {"BACKUPPREFIXNAME", "nightly"},
                  {"EXCLUDENAMESPACE", "velero, kube-system"}});
  }

  boost::json::object Stored(const std::string& kind, const std::string& name) {
    auto obj = server_.GetObject("velero.io/v1", kind, "velero", name);
    return obj.ok() ? *obj : boost::json::object();
  }
  std::vector<std::string> Names(const std::string& kind) {
    std::vector<std::string> names;
    auto list = server_.ListObjects("velero.io/v1", kind, "velero");
    if (list.ok())
      for (const auto& o : *list) names.push_back(kube::Name(o));
    return names;
  }

  tarvex::testing::FakeVelero velero_{server_};
  factory::Options opts_;
};

}  // namespace tarvex::cmd::backup
