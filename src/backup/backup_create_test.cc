#include <gtest/gtest.h>

#include <atomic>
#include <boost/json/serialize.hpp>
#include <mutex>
#include <vector>

#include "backup/client_fixture_test.h"
#include "backup/errors.h"
#include "support/fake_clock.h"

namespace tarvex::backup {
namespace {

namespace json = boost::json;
using std::chrono::hours;

class CreateTest : public VeleroClusterTest {};

TEST_F(CreateTest, BackupCarriesExactlyTheOptionsGiven) {
  std::vector<CreateOptionHandler> handlers = {
      [](createOption& o) {
        o.excludedNamespaces = {"velero", "rook-ceph"};
      },
      [](createOption& o) { o.includedResources = {"deployments"}; },
      [](createOption& o) { o.includeClusterResources = false; },
      [](createOption& o) { o.ttl = hours(24 * 365); },
      [](createOption& o) { o.csiSnapshotTimeout = hours(2); },
  };
  // Velero is not there to touch it.
  server_.ClearRequests();
  ASSERT_TRUE(client_->Create("nightly", handlers).ok());
  json::object b = Stored("Backup", "nightly");
  EXPECT_EQ(kube::StringField(b, {"metadata", "generateName"}), "nightly");
  EXPECT_FALSE(kube::Field(b, {"metadata", "labels"}));
  const json::object& spec = b.at("spec").as_object();
  EXPECT_EQ(json::serialize(spec.at("excludedNamespaces")), R"(["velero","rook-ceph"])");
  EXPECT_EQ(json::serialize(spec.at("includedResources")), R"(["deployments"])");
  EXPECT_EQ(spec.at("includeClusterResources"), false);
  EXPECT_EQ(spec.at("ttl"), "8760h0m0s");
  EXPECT_EQ(spec.at("csiSnapshotTimeout"), "2h0m0s");
  for (const char* absent : {"includedNamespaces", "excludedResources", "storageLocation", "labelSelector",
                             "hooks", "volumeSnapshotLocations"})
    EXPECT_FALSE(spec.contains(absent)) << absent;
}

TEST_F(CreateTest, AbsentIncludeClusterResourcesIsLeftOut) {
  ASSERT_TRUE(client_->Create("b", {}).ok());
  EXPECT_FALSE(Stored("Backup", "b").at("spec").as_object().contains("includeClusterResources"));
}

TEST_F(CreateTest, TakenNameIsReportedAsSuch) {
  ASSERT_TRUE(client_->Create("b", {}).ok());
  auto again = client_->Create("b", {[](createOption& o) { o.wait = true; }});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().Message(), "cannot create backup: name already exists");
  EXPECT_TRUE(again.error().Is(ErrAlreadyExists()));
}

CreateOptionHandler Wait() {
  return [](createOption& o) { o.wait = true; };
}

TEST_F(CreateTest, WaitEndsWithTheFinalPhase) {
  struct Case {
    const char* name;
    const char* phase;
    const char* want;  // "" for success
  } cases[] = {
      {"done", "Completed", ""},
      {"partial", "PartiallyFailed", "backup PartiallyFailed"},
      {"failed", "Failed", "backup Failed"},
  };
  for (const Case& c : cases) {
    velero_.SetFinalPhase(c.name, c.phase);
    auto st = client_->Create(c.name, {Wait()});
    EXPECT_EQ(st.ok() ? "" : st.error().Message(), c.want) << c.name;
    EXPECT_EQ(kube::StringField(Stored("Backup", c.name), {"status", "phase"}), c.phase);
  }
}

TEST_F(CreateTest, WaitGoesOnThroughVelerosLaterPhases) {
  // A backup whose volumes a data mover copies, or that the finalizer still
  // holds, is not finished; ending the wait there would report a failure.
  struct Case {
    const char* name;
    std::vector<std::string> later;
    const char* final_phase;
    const char* want;
  } cases[] = {
      {"moved", {"WaitingForPluginOperations", "Finalizing"}, "Completed", ""},
      {"partial",
       {"WaitingForPluginOperationsPartiallyFailed", "FinalizingPartiallyFailed"},
       "PartiallyFailed",
       "backup PartiallyFailed"},
  };
  for (const Case& c : cases) {
    velero_.SetLaterPhases(c.name, c.later);
    velero_.SetFinalPhase(c.name, c.final_phase);
    auto st = client_->Create(c.name, {Wait()});
    EXPECT_EQ(st.ok() ? "" : st.error().Message(), c.want) << c.name;
    EXPECT_EQ(kube::StringField(Stored("Backup", c.name), {"status", "phase"}), c.final_phase);
  }
}

TEST_F(CreateTest, WaitSeesEveryStateWithProgress) {
  std::vector<std::string> seen;
  CreateOptionHandler progress = [&](createOption& o) {
    o.progress = [&](const Progress& p) {
      if (p.Phase.empty()) return;
      std::string line = p.Phase;
      if (p.ItemsDone && p.ItemsTotal)
        line += " " + std::to_string(*p.ItemsDone) + "/" + std::to_string(*p.ItemsTotal);
      if (seen.empty() || seen.back() != line) seen.push_back(line);
    };
  };
  ASSERT_TRUE(client_->Create("b", {Wait(), progress}).ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"New", "InProgress 4/8", "Completed 8/8"}));
}

TEST_F(CreateTest, TicksRefreshTheProgressWhileVeleroIsQuiet) {
  tarvex::testing::FakeClock clock;
  tarvex::testing::TimePassing passing(clock);
  auto client = NewForConfig(connection_->RESTConfig(), {WithClock(clock)});
  ASSERT_TRUE(client.ok());
  std::atomic<int> in_progress{0};
  // Velero says nothing more until the waiting side has ticked a while.
  velero_.SetBeforeFinish([&](kubeserver::KubeServer&, const std::string&) {
    return tarvex::testing::Eventually([&] { return in_progress.load() >= 5; });
  });
  CreateOptionHandler progress = [&](createOption& o) {
    o.progress = [&](const Progress& p) {
      if (p.Phase == "InProgress") ++in_progress;
    };
  };
  ASSERT_TRUE((*client)->Create("b", {Wait(), progress}).ok());
  EXPECT_GE(in_progress.load(), 5);
}

TEST_F(CreateTest, WaitHoldsAcrossAClosedWatchAndAnExpiredVersion) {
  struct Case {
    const char* name;
    bool expire;
  } cases[] = {{"closed", false}, {"expired", true}};
  for (const Case& c : cases) {
    velero_.SetBeforeFinish([&](kubeserver::KubeServer& server, const std::string& name) {
      if (name != c.name) return true;
      if (c.expire) server.Store().CompactHistory();
      server.CloseWatches();
      return true;
    });
    auto st = client_->Create(c.name, {Wait()});
    EXPECT_TRUE(st.ok()) << c.name << ": " << st.error().Message();
  }
}

TEST_F(CreateTest, FinalStateReachedWhileTheWatchIsDownIsJudgedFromTheFreshList) {
  // The final phase is written after the history is gone and before the
  // watch is asked for again: only the fresh list can show it.
  velero_.SetFinalPhase("b", "PartiallyFailed");
  velero_.SetBeforeFinish([](kubeserver::KubeServer& server, const std::string&) {
    server.Store().CompactHistory();
    server.CloseWatches();
    return true;
  });
  auto st = client_->Create("b", {Wait()});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().Message(), "backup PartiallyFailed");
}

TEST_F(CreateTest, DeletionWhileWaitingEndsTheWait) {
  velero_.SetBeforeFinish([](kubeserver::KubeServer& server, const std::string& name) {
    (void)server.DeleteObject("velero.io/v1", "Backup", "velero", name);
    return false;
  });
  auto st = client_->Create("b", {Wait()});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().Message(), "resource delete");
  EXPECT_TRUE(st.error().SameAs(ErrResourceDeleted()));
}

TEST_F(CreateTest, BackupFinishedBeforeTheWatchRequestArrivesIsSeen) {
  // The watch request reaches the server only after Velero has finished.
  server_.AddFault({"GET", "/apis/velero.io/v1/namespaces/velero/backups", std::chrono::milliseconds(300), 0,
                    "", false, 2});
  kubeserver::Controller finish;
  finish.group = "velero.io";
  finish.plural = "backups";
  finish.run = [](kubeserver::KubeServer& server, const std::string&, const json::object& b) {
    (void)server.ModifyObject("velero.io/v1", "Backup", "velero", kube::Name(b), [](json::object& o, bool) {
      o["status"] = json::object{{"phase", "Failed"}};
      return util::Ok();
    });
  };
  server_.AddController(finish);
  auto st = client_->Create("quick", {Wait()});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().Message(), "backup Failed");
}

TEST_F(CreateTest, LaterChangesAfterTheFinalPhaseLeaveNoThreadBehind) {
  // After Completed, more updates come while nobody takes them any more.
  kubeserver::Controller relabel;
  relabel.group = "velero.io";
  relabel.plural = "backups";
  relabel.events = {"MODIFIED"};
  relabel.run = [](kubeserver::KubeServer& server, const std::string&, const json::object& b) {
    if (kube::StringField(b, {"status", "phase"}) != "Completed") return;
    if (kube::Labels(b).size() >= 5) return;
    (void)server.ModifyObject("velero.io/v1", "Backup", "velero", kube::Name(b), [](json::object& o, bool) {
      auto& md = o["metadata"].as_object();
      auto& labels = md["labels"].is_object() ? md["labels"].as_object() : md["labels"].emplace_object();
      labels["n" + std::to_string(labels.size())] = "x";
      return util::Ok();
    });
  };
  server_.AddController(relabel);
  for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(client_->Create(name, {Wait()}).ok()) << name;
}

// A user who may create backups but not list or watch them would wait for
// ever: the refusal ends the wait at once and names what was refused.
TEST_F(CreateTest, RefusedListOrWatchEndsTheWaitNamingThePermission) {
  struct Case {
    const char* name;
    const char* refused_verb;  // by the authorizer; "" for a 401 on every read
    const char* want;
  } cases[] = {
      {"no-list", "list",
       "not allowed to list backups.velero.io in namespace velero, which the wait needs: "},
      {"no-watch", "watch",
       "not allowed to watch backups.velero.io in namespace velero, which the wait needs: "},
      {"no-login", "", "not allowed to list backups.velero.io in namespace velero, which the wait needs: "},
  };
  for (const Case& c : cases) {
    std::string verb = c.refused_verb;
    server_.ClearFaults();
    server_.SetAuthorizer(
        [verb](const kubeserver::AccessRequest& r) { return !(r.resource == "backups" && r.verb == verb); });
    if (verb.empty())
      server_.AddFault({"GET", "/apis/velero.io/v1/namespaces/velero/backups", std::chrono::milliseconds(0),
                        401, "Unauthorized", false, -1});
    auto st = client_->Create(c.name, {Wait()});
    ASSERT_FALSE(st.ok()) << c.name;
    EXPECT_TRUE(st.error().Is(ErrWaitRefused())) << st.error().Message();
    EXPECT_TRUE(st.error().Message().starts_with(c.want)) << st.error().Message();
    // The backup itself was made: it goes on in the cluster.
    EXPECT_FALSE(Stored("Backup", c.name).empty()) << c.name;
  }
}

TEST_F(CreateTest, PassingFailuresAreRetriedAndTheFirstIsReported) {
  tarvex::testing::FakeClock clock;
  tarvex::testing::TimePassing passing(clock);
  auto client = NewForConfig(connection_->RESTConfig(), {WithClock(clock)});
  ASSERT_TRUE(client.ok());
  // The first lists fail as an overloaded server's would; then all is well.
  server_.AddFault({"GET", "/apis/velero.io/v1/namespaces/velero/backups", std::chrono::milliseconds(0), 503,
                    "the server is busy", false, 3});
  std::vector<std::string> notices;
  CreateOptionHandler progress = [&](createOption& o) {
    o.progress = [&](const Progress& p) {
      if (!p.Retrying.empty()) notices.push_back(p.Retrying);
    };
  };
  auto st = (*client)->Create("busy", {Wait(), progress});
  ASSERT_TRUE(st.ok()) << st.error().Message();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].starts_with("cannot list backups.velero.io: ")) << notices[0];
}

TEST_F(CreateTest, TimeoutAndInterruptEndTheWaitWhileVeleroGoesOn) {
  tarvex::testing::FakeClock clock;
  tarvex::testing::TimePassing passing(clock);
  auto client = NewForConfig(connection_->RESTConfig(), {WithClock(clock)});
  ASSERT_TRUE(client.ok());
  // Velero never finishes these.
  velero_.SetBeforeFinish([](kubeserver::KubeServer&, const std::string&) { return false; });
  auto timed =
      (*client)->Create("slow", {Wait(), [](createOption& o) { o.timeout = std::chrono::minutes(10); }});
  ASSERT_FALSE(timed.ok());
  EXPECT_TRUE(timed.error().Is(ErrWaitTimedOut()));
  EXPECT_EQ(timed.error().Message(), "timed out after 10m0s waiting for backup slow to finish");

  auto interrupt = std::make_shared<WaitInterrupt>();
  auto interrupted = (*client)->Create("stopped", {Wait(), [&](createOption& o) {
                                                     o.interrupt = interrupt;
                                                     o.progress = [&](const Progress& p) {
                                                       if (p.Phase == "InProgress") interrupt->Fire();
                                                     };
                                                   }});
  ASSERT_FALSE(interrupted.ok());
  EXPECT_TRUE(interrupted.error().SameAs(ErrWaitInterrupted()));
  EXPECT_EQ(kube::StringField(Stored("Backup", "stopped"), {"status", "phase"}), "InProgress");
}

}  // namespace
}  // namespace tarvex::backup
