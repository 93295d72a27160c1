#include "cmd/backup/backup_create.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <thread>

#include "cli/exit_status.h"
#include "cmd/backup/snapshot_fixture_test.h"
#include "log/logger.h"
#include "support/fake_clock.h"
#include "support/request_overlap.h"

namespace tarvex::cmd::backup {
namespace {

namespace json = boost::json;
using tarvex::testing::VeleroObject;

class BackupCreateCommandTest : public SnapshotCommandTest {
 protected:
  json::object Spec(const std::string& name) { return Stored("Backup", name)["spec"].as_object(); }
};

TEST_F(BackupCreateCommandTest, ConfirmsWithoutALineFeed) {
  auto o = Run({"backup", "create", "b"});
  ASSERT_TRUE(o.status.ok()) << o.message();
  EXPECT_EQ(o.out, "The backup request is submitted successfully");
  json::object spec = Spec("b");
  EXPECT_EQ(spec.at("ttl"), "8760h0m0s");
  EXPECT_EQ(spec.at("csiSnapshotTimeout"), "2h0m0s");
  EXPECT_EQ(spec.at("includeClusterResources"), true);
}

TEST_F(BackupCreateCommandTest, ExcludedNamespacesComeFromFlagsSettingsOrDefaults) {
  auto defaults = Run({"backup", "create", "no-settings"});
  ASSERT_TRUE(defaults.status.ok()) << defaults.message();
  EXPECT_EQ(json::serialize(Spec("no-settings").at("excludedNamespaces")),
            R"(["redis-system","security-system","velero","rook-ceph"])");
  SeedDRConfig();
  ASSERT_TRUE(Run({"backup", "create", "settings"}).status.ok());
  EXPECT_EQ(json::serialize(Spec("settings").at("excludedNamespaces")), R"(["velero","kube-system"])");
  ASSERT_TRUE(Run({"backup", "create", "flags", "--exclude-namespaces", "a,b", "--exclude-namespaces=c"})
                  .status.ok());
  EXPECT_EQ(json::serialize(Spec("flags").at("excludedNamespaces")), R"(["a","b","c"])");
}

// A broken setting used to drop the whole configuration without a word, so
// that a RETENTION of 30d sent the built-in exclusions instead of the
// configured ones. EXCLUDENAMESPACE is read on its own; when it cannot be
// used the built-in list is, and the error stream says so.
TEST_F(BackupCreateCommandTest, OneBrokenSettingLeavesTheExclusionsAsConfigured) {
  const std::string builtin = R"(["redis-system","security-system","velero","rook-ceph"])";
  const std::string warning_tail = "; using redis-system,security-system,velero,rook-ceph\n";
  struct Case {
    const char* name;
    json::object data;  // the secret's data as stored (Base64)
    std::string want;
    std::string err;
  } cases[] = {
      {"bad-retention",
       {{"RETENTION", util::Base64Encode("30d")}, {"EXCLUDENAMESPACE", util::Base64Encode("a, b")}},
       R"(["a","b"])",
       ""},
      {"not-base64",
       {{"EXCLUDENAMESPACE", "%%%"}, {"RETENTION", util::Base64Encode("720h")}},
       builtin,
       "Warning: disaster-recovery-config: EXCLUDENAMESPACE: cannot decode secret key EXCLUDENAMESPACE: "
       "illegal base64 data at input byte 0" +
           warning_tail},
      {"empty-secret",
       {},
       builtin,
       "Warning: disaster-recovery-config: EXCLUDENAMESPACE: not in the secret" + warning_tail},
  };
  for (const Case& c : cases) {
    (void)server_.DeleteObject("v1", "Secret", "velero", "disaster-recovery-config");
    ASSERT_TRUE(
        server_
            .Seed(json::object{{"apiVersion", "v1"},
                               {"kind", "Secret"},
                               {"metadata", {{"name", "disaster-recovery-config"}, {"namespace", "velero"}}},
                               {"data", c.data}})
            .ok());
    auto o = Run({"backup", "create", c.name});
    ASSERT_TRUE(o.status.ok()) << c.name << ": " << o.message();
    EXPECT_EQ(json::serialize(Spec(c.name).at("excludedNamespaces")), c.want) << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
  }
}

TEST_F(BackupCreateCommandTest, IncludeClusterResourcesHasThreeStates) {
  struct Case {
    std::vector<std::string> flag;
    const char* want;  // the field as sent, "absent", or the error
  } cases[] = {
      {{}, "true"},
      {{"--include-cluster-resources="}, "absent"},
      {{"--include-cluster-resources=F"}, "false"},
      {{"--include-cluster-resources", "0"}, "false"},
      {{"--include-cluster-resources=auto"},
       "invalid argument \"auto\" for \"--include-cluster-resources\" flag: strconv.ParseBool: parsing "
       "\"auto\": "
       "invalid syntax"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "b" + std::to_string(n++);
    std::vector<std::string> args = {"backup", "create", name};
    args.insert(args.end(), c.flag.begin(), c.flag.end());
    auto o = Run(args);
    if (!o.status.ok()) {
      EXPECT_EQ(o.message(), c.want);
      EXPECT_TRUE(Stored("Backup", name).empty());
      continue;
    }
    json::object spec = Spec(name);
    std::string got = spec.contains("includeClusterResources")
                          ? json::serialize(spec.at("includeClusterResources"))
                          : "absent";
    EXPECT_EQ(got, c.want) << name;
  }
}

TEST_F(BackupCreateCommandTest, WaitReportsTheFinalPhase) {
  velero_.SetFinalPhase("partial", "PartiallyFailed");
  auto partial = Run({"backup", "create", "partial", "--wait"});
  EXPECT_EQ(partial.message(), "could not create snapshot: backup PartiallyFailed");
  EXPECT_EQ(partial.out, "");
  auto taken = Run({"backup", "create", "partial"});
  EXPECT_EQ(taken.message(), "could not create snapshot: cannot create backup: name already exists");
  auto done = Run({"backup", "create", "done", "-w"});
  ASSERT_TRUE(done.status.ok()) << done.message();
  EXPECT_EQ(kube::StringField(Stored("Backup", "done"), {"status", "phase"}), "Completed");
  // The error stream is no terminal here: no progress line, but one line
  // for each phase, as a CI log wants it.
  EXPECT_EQ(done.err.find('\r'), std::string::npos) << done.err;
  EXPECT_NE(done.err.find("backup done: New, "), std::string::npos) << done.err;
  EXPECT_NE(done.err.find("\nbackup done: InProgress, 4/8 items backed up, "), std::string::npos) << done.err;
  EXPECT_NE(done.err.find("\nbackup done: Completed, 8/8 items backed up, "), std::string::npos) << done.err;
  EXPECT_TRUE(done.err.ends_with("\n")) << done.err;
}

// Waiting costs the list and the watch of the completion watch beside the
// create, and nothing else: the disaster-recovery settings (the excluded
// namespaces go into the backup) together with the list, then the create and
// the watch together.
TEST_F(BackupCreateCommandTest, WaitSendsTheSettingsReadTheListTheWatchAndTheCreateOnly) {
  server_.ClearRequests();
  auto done = Run({"backup", "create", "counted", "--wait"});
  ASSERT_TRUE(done.status.ok()) << done.message();
  std::vector<std::string> sent;
  for (const auto& r : server_.Requests()) {
    std::string target = r.target.substr(0, r.target.find('?'));
    std::string watch = r.target.find("watch=true") != std::string::npos ? " watch" : "";
    sent.push_back(r.method + " " + target + watch);
  }
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"GET /api/v1/namespaces/velero/secrets/disaster-recovery-config",
                                            "GET /apis/velero.io/v1/namespaces/velero/backups",
                                            "GET /apis/velero.io/v1/namespaces/velero/backups watch",
                                            "POST /apis/velero.io/v1/namespaces/velero/backups"}));
}

// The settings are read while the wait lists the backups, not a round trip
// before it: the server holds the settings read until the list has arrived.
TEST_F(BackupCreateCommandTest, WaitReadsTheSettingsWhileItListsTheBackups) {
  SeedDRConfig();
  tarvex::testing::RequestOverlap overlap(server_, {"secrets", "get"}, {"backups", "list"});
  auto done = Run({"backup", "create", "together", "--wait"});
  ASSERT_TRUE(done.status.ok()) << done.message();
  EXPECT_TRUE(overlap.Overlapped());
  EXPECT_EQ(json::serialize(Spec("together").at("excludedNamespaces")), R"(["velero","kube-system"])");
}

TEST_F(BackupCreateCommandTest, ProgressLineOnATerminalIsClearedAtTheEnd) {
  factory::ClientFactory f(opts_);
  std::istringstream in;
  std::ostringstream out, err;
  createOptions o(cmd::IOStreams{in, out, err}, f);
  o.name = "watched";
  o.wait = true;
  o.errIsTerminal = [](const std::ostream&) { return true; };
  tarvex::testing::FakeClock clock;
  o.clock = &clock;
  ASSERT_TRUE(o.Run().ok());
  std::string e = err.str();
  EXPECT_NE(e.find("\rbackup watched: InProgress, 4/8 items backed up, "), std::string::npos) << e;
  // The final state erases the line instead of drawing it.
  EXPECT_EQ(e.find("\rbackup watched: Completed"), std::string::npos) << e;
  EXPECT_EQ(e.substr(e.size() - 4), "\r\x1b[K");
  EXPECT_EQ(out.str(), "The backup request is submitted successfully");
}

// Log entries share the error stream with the progress line: none of them
// may begin with the line's text.
TEST_F(BackupCreateCommandTest, ProgressLineMakesWayForLogEntries) {
  velero_.SetFinalPhase("partial", "PartiallyFailed");
  velero_.SetFinalPhase("partial-debug", "PartiallyFailed");
  factory::ClientFactory f(opts_);
  tarvex::testing::FakeClock clock;
  auto wait_on_terminal = [&](const std::string& name, log::Level level) {
    std::istringstream in;
    std::ostringstream out, err;
    createOptions o(cmd::IOStreams{in, out, err}, f);
    o.name = name;
    o.wait = true;
    o.errIsTerminal = [](const std::ostream&) { return true; };
    o.clock = &clock;
    const log::Level before = log::GetLevel();
    log::SetOutput(err, false);
    log::SetLevel(level);
    auto st = o.Run();
    log::SetLevel(before);
    log::SetOutput(std::cerr, false);
    EXPECT_EQ(st.error().Message(), "could not create snapshot: backup PartiallyFailed");
    return err.str();
  };
  std::string e = wait_on_terminal("partial", log::Level::Error);
  size_t entry = e.find("time=");
  ASSERT_NE(entry, std::string::npos) << e;
  EXPECT_NE(e.find("wait for completion failed", entry), std::string::npos) << e;
  ASSERT_GE(entry, 4u) << e;
  EXPECT_EQ(e.substr(entry - 4, 4), "\r\x1b[K") << e;
  EXPECT_NE(e.find("\rbackup partial: InProgress"), std::string::npos) << e;
  // A wait that ends without a final state makes way too: the backup
  // deleted while it is awaited.
  velero_.SetBeforeFinish([](kubeserver::KubeServer& server, const std::string& name) {
    if (name == "deleted") (void)server.DeleteObject("velero.io/v1", "Backup", "velero", name);
    return name != "deleted";
  });
  {
    std::istringstream in;
    std::ostringstream out, err;
    createOptions o(cmd::IOStreams{in, out, err}, f);
    o.name = "deleted";
    o.wait = true;
    o.errIsTerminal = [](const std::ostream&) { return true; };
    o.clock = &clock;
    log::SetOutput(err, false);
    auto st = o.Run();
    log::SetOutput(std::cerr, false);
    EXPECT_EQ(st.error().Message(), "could not create snapshot: resource delete");
    std::string d = err.str();
    size_t at = d.find("time=");
    ASSERT_NE(at, std::string::npos) << d;
    ASSERT_GE(at, 4u) << d;
    EXPECT_EQ(d.substr(at - 4, 4), "\r\x1b[K") << d;
  }
  velero_.SetBeforeFinish(nullptr);
  // At debug level the entries are the display: no line is drawn among them.
  std::string debug = wait_on_terminal("partial-debug", log::Level::Debug);
  EXPECT_NE(debug.find("backup completed with status: PartiallyFailed"), std::string::npos) << debug;
  EXPECT_EQ(debug.find('\r'), std::string::npos) << debug;
}

TEST_F(BackupCreateCommandTest, WaitPastTheTimeoutSaysWhereTheWorkGoesOn) {
  velero_.SetBeforeFinish([](kubeserver::KubeServer&, const std::string&) { return false; });
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "nightly", "Completed", "2026-12-31T01:00:00Z")).ok());
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"backup", "create", "slow", "--wait", "--timeout", "30ms"},
       "could not create snapshot: timed out after 30ms waiting for backup slow to finish; backup slow goes "
       "on "
       "in the cluster; follow it with: tarvexctl snapshot backup describe slow"},
      {{"restore", "create", "slow-r", "-s", "nightly", "-w", "--timeout=30ms"},
       "could not restore backup: timed out after 30ms waiting for restore slow-r to finish; restore slow-r "
       "goes "
       "on in the cluster; follow it with: tarvexctl snapshot restore describe slow-r"},
  };
  for (const Case& c : cases) {
    auto o = Run(c.args);
    EXPECT_EQ(o.message(), c.want);
    EXPECT_EQ(o.out, "");
  }
  // A user who may create backups but not watch them.
  server_.SetAuthorizer([](const kubeserver::AccessRequest& r) { return r.verb != "watch"; });
  auto refused = Run({"backup", "create", "unwatched", "--wait"});
  EXPECT_TRUE(refused.message().starts_with(
      "could not create snapshot: not allowed to watch backups.velero.io in namespace velero, which the wait "
      "needs: "))
      << refused.message();
  EXPECT_TRUE(
      refused.message().ends_with("; backup unwatched goes on in the cluster; follow it with: tarvexctl "
                                  "snapshot backup describe unwatched"))
      << refused.message();
}

// A negative --timeout is refused before anything is created, instead of
// being taken as a wait without bound.
TEST_F(BackupCreateCommandTest, NegativeTimeoutIsRefusedBeforeAnythingIsCreated) {
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "nightly", "Completed", "2026-12-31T01:00:00Z")).ok());
  EXPECT_EQ(Run({"backup", "create", "b", "--wait", "--timeout=-1m"}).message(),
            "--timeout must be 0s (no bound) or more, not -1m0s");
  EXPECT_EQ(Run({"restore", "create", "r", "-s", "nightly", "-w", "--timeout=-1s"}).message(),
            "--timeout must be 0s (no bound) or more, not -1s");
  EXPECT_FALSE(server_.GetObject("velero.io/v1", "Backup", "velero", "b").ok());
  EXPECT_FALSE(server_.GetObject("velero.io/v1", "Restore", "velero", "r").ok());
}

// Ctrl-C while waiting on a terminal: the line goes, and what is left is
// how to follow the backup, which Velero goes on with.
TEST_F(BackupCreateCommandTest, InterruptErasesTheLineAndSaysHowToFollow) {
  velero_.SetBeforeFinish([](kubeserver::KubeServer&, const std::string&) { return false; });
  factory::ClientFactory f(opts_);
  std::istringstream in;
  std::ostringstream out, err;
  createOptions o(cmd::IOStreams{in, out, err}, f);
  o.name = "held";
  o.namespace_ = "velero";
  o.wait = true;
  o.errIsTerminal = [](const std::ostream&) { return true; };
  tarvex::testing::FakeClock clock;
  o.clock = &clock;
  std::thread user([&] {
    EXPECT_TRUE(tarvex::testing::Eventually([&] {
      return kube::StringField(Stored("Backup", "held"), {"status", "phase"}) == "InProgress";
    }));
    kill(getpid(), SIGINT);
  });
  auto st = o.Run();
  user.join();
  ASSERT_FALSE(st.ok());
  const cli::ExitStatus* status = cli::AsExitStatus(st.error());
  ASSERT_NE(status, nullptr) << st.error().Message();
  EXPECT_EQ(status->Code(), 130);
  EXPECT_EQ(out.str(), "");
  std::string e = err.str();
  EXPECT_TRUE(
      e.ends_with("\r\x1b[Kbackup held goes on in the cluster; follow it with: tarvexctl snapshot "
                  "backup describe held\n"))
      << e;
  EXPECT_EQ(kube::StringField(Stored("Backup", "held"), {"status", "phase"}), "InProgress");
}

}  // namespace
}  // namespace tarvex::cmd::backup
