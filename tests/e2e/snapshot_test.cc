// The snapshot commands as an operator runs them: the built binary against a
// test API server with a stand-in Velero.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "kubeserver/kube_server.h"
#include "support/run_binary.h"
#include "support/velero.h"

namespace tarvex {
namespace {

namespace json = boost::json;
using testing::RunResult;
using testing::VeleroObject;

class SnapshotBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start().ok());
    kubeconfig_ = dir_.path() + "/kubeconfig";
    ASSERT_TRUE(server_.WriteKubeconfig(kubeconfig_).ok());
    velero_.Start();
  }

  RunResult Tarvex(std::vector<std::string> args, const std::string& stdin_text = "") {
    args.insert(args.begin(), "snapshot");
    args.push_back("--kubeconfig=" + kubeconfig_);
    testing::RunOptions options;
    options.stdin_text = stdin_text;
    options.env["TZ"] = "CET-1CEST,M3.5.0,M10.5.0/3";
    options.timeout = std::chrono::seconds(30);
    return testing::RunTarvex(args, options);
  }

  kubeserver::KubeServer server_;
  testing::FakeVelero velero_{server_};
  testing::TempDir dir_;
  std::string kubeconfig_;
};

TEST_F(SnapshotBinaryTest, BackupThenRestoreTheNewestAndReadItsLog) {
  auto backup = Tarvex({"backup", "create", "nightly", "--wait"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.out, "The backup request is submitted successfully");
  // No terminal: one line per phase instead of the progress line.
  EXPECT_EQ(backup.err.find('\r'), std::string::npos) << backup.err;
  EXPECT_NE(backup.err.find("\nbackup nightly: Completed, 8/8 items backed up, "), std::string::npos)
      << backup.err;

  auto restore = Tarvex({"restore", "create", "r1", "-w"});
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(restore.out, "The restore request is submitted successfully");
  auto stored = server_.GetObject("velero.io/v1", "Restore", "velero", "r1");
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(json::serialize(stored->at("spec")), R"({"backupName":"nightly"})");

  velero_.SetRestoreLog("r1", "time=\"2026-12-31T09:00:00Z\" level=info msg=\"Restore completed\"\n");
  auto logs = Tarvex({"restore", "logs", "r1"});
  ASSERT_EQ(logs.status, 0) << logs.err;
  EXPECT_EQ(logs.out, "time=\"2026-12-31T09:00:00Z\" level=info msg=\"Restore completed\"\n");
}

TEST_F(SnapshotBinaryTest, TablesInTheLocalZone) {
  ASSERT_TRUE(server_
                  .Seed(VeleroObject("Backup", "nightly-1", "Completed", "2026-12-30T01:00:00Z",
                                     "2026-12-30T01:00:03Z", "2027-12-30T01:00:03Z"))
                  .ok());
  ASSERT_TRUE(server_
                  .Seed(VeleroObject("Backup", "manual", "InProgress", "2026-12-31T08:00:00Z",
                                     "2026-07-01T08:00:01.25Z"))
                  .ok());
  auto list = Tarvex({"list"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "NAME       STATUS      CREATION                           EXPIRATION\n"
            "nightly-1  Completed   2026-12-30 02:00:03 +0100 CET      2027-12-30 02:00:03 +0100 CET\n"
            "manual     InProgress  2026-07-01 10:00:01.25 +0200 CEST  <nil>\n");
  auto history = Tarvex({"restore", "history", "--no-headers"});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.out, "");
}

TEST_F(SnapshotBinaryTest, MistakesEndWithOneErrorLine) {
  struct Case {
    std::vector<std::string> args;
    std::string want_err;
  } cases[] = {
      {{"delete"}, "Error: delete command exactly accept one of: specific backup name(s) or --all flag\n"},
      {{"restore", "delete", "r", "--all"},
       "Error: delete command exactly accept one of: specific restore name(s) or --all flag\n"},
      {{"backup", "create", "b", "--include-cluster-resources=auto"},
       "Error: invalid argument \"auto\" for \"--include-cluster-resources\" flag: strconv.ParseBool: "
       "parsing "
       "\"auto\": invalid syntax\n"},
      {{"backup", "disable"},
       "Error: cannot get secret \"disaster-recovery-config\" from namespace \"velero\": secrets "
       "\"disaster-recovery-config\" not found\n"},
      {{"restore", "create", "r"}, "Error: cannot find the backups in the cluster\n"},
      {{"restore", "logs", "missing"},
       "Error: could not get restore logs: cannot stream restore logs: resource not found\n"},
  };
  for (const Case& c : cases) {
    auto r = Tarvex(c.args);
    EXPECT_EQ(r.status, 1) << c.args.back();
    EXPECT_EQ(r.out, "");
    // Failed cluster calls are also logged (at the default level, error).
    EXPECT_TRUE(r.err.ends_with(c.want_err)) << r.err;
    EXPECT_EQ(r.err.find("Error: "), r.err.size() - c.want_err.size()) << r.err;
  }
}

TEST_F(SnapshotBinaryTest, DeleteAsksFirst) {
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "x", "Completed", "2026-12-30T01:00:00Z")).ok());
  auto no = Tarvex({"delete", "x"}, "n\n");
  EXPECT_EQ(no.status, 0);
  EXPECT_EQ(no.out, "Are you sure you want to delete backup? [y/n]\n");
  EXPECT_TRUE(server_.ListObjects("velero.io/v1", "DeleteBackupRequest", "velero")->empty());
  auto yes = Tarvex({"delete", "x", "y-does-not-exist"}, "y\n");
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.out,
            "Are you sure you want to delete backup? [y/n]\nThe delete request is submitted successfully");
  EXPECT_EQ(server_.ListObjects("velero.io/v1", "DeleteBackupRequest", "velero")->size(), 1u);
}

TEST_F(SnapshotBinaryTest, HiddenFlagsStayOutOfTheHelp) {
  auto help = Tarvex({"backup", "create", "--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-w, --wait"), std::string::npos) << help.out;
  for (const char* hidden : {"--ttl", "--namespace", "--exclude-namespaces", "--include-cluster-resources"})
    EXPECT_EQ(help.out.find(hidden), std::string::npos) << hidden;
  auto restore_help = Tarvex({"restore", "create", "--help"});
  EXPECT_NE(restore_help.out.find("-s, --from-snapshot string"), std::string::npos) << restore_help.out;
  EXPECT_EQ(restore_help.out.find("--preserve-nodeports"), std::string::npos);
}

// A script reads what -o json prints with the paths of Velero's own
// documentation: python3's json module stands in for jq here.
TEST_F(SnapshotBinaryTest, ScriptsReadVelerosObjectsWithVelerosPaths) {
  json::value partial = VeleroObject("Backup", "nightly-2", "PartiallyFailed", "2026-12-31T01:00:00Z",
                                     "2026-12-31T01:00:03.5Z");
  partial.as_object()["status"].as_object()["errors"] = 2;
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "nightly-1", "Completed", "2026-12-30T01:00:00Z")).ok());
  ASSERT_TRUE(server_.Seed(partial).ok());
  auto list = Tarvex({"list", "-o", "json"});
  ASSERT_EQ(list.status, 0) << list.err;
  auto describe = Tarvex({"backup", "describe", "nightly-2", "-o", "json"});
  ASSERT_EQ(describe.status, 0) << describe.err;
  const std::string script =
      "import json, sys\n"
      "docs = sys.stdin.read().split('\\n---\\n')\n"
      "lst, one = json.loads(docs[0]), json.loads(docs[1])\n"
      "print(lst['kind'], len(lst['items']))\n"
      "for b in lst['items']: print(b['metadata']['name'], b['status']['phase'], b['status'].get('errors', "
      "0))\n"
      "print(one['status']['startTimestamp'], one['status']['errors'])\n";
  testing::RunOptions options;
  options.stdin_text = list.out + "\n---\n" + describe.out;
  auto read = testing::Run("/usr/bin/env", {"python3", "-c", script}, options);
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "List 2\n"
            "nightly-1 Completed 0\n"
            "nightly-2 PartiallyFailed 2\n"
            "2026-12-31T01:00:03.5Z 2\n");

  auto missing = Tarvex({"backup", "describe", "nosuch"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: backup nosuch not found\n");
}

// An answer that cannot be written (a full disk) fails the command instead
// of ending 0 with the answer lost: a describe, and a restore's log.
TEST_F(SnapshotBinaryTest, AnAnswerThatCannotBeWrittenFailsTheCommand) {
  ASSERT_TRUE(server_.Seed(VeleroObject("Backup", "nightly-1", "Completed", "2026-12-30T01:00:00Z")).ok());
  ASSERT_TRUE(server_.Seed(VeleroObject("Restore", "r1", "Completed", "2026-12-31T01:00:00Z")).ok());
  velero_.SetRestoreLog("r1", "time=\"2026-12-31T09:00:00Z\" level=info msg=\"Restore completed\"\n");
  const std::string full = "write /dev/stdout: no space left on device\n";
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the end of the error stream
  } cases[] = {
      {{"backup", "describe", "nightly-1"}, "\nError: unable to write output: " + full},
      {{"backup", "describe", "nightly-1", "-o", "json"}, "\nError: unable to write JSON output: " + full},
      {{"restore", "logs", "r1"},
       "\nError: could not get restore logs: cannot stream restore logs: unable to perform the operation\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-c", "exec \"$@\" >/dev/full", "sh", testing::TarvexBinary(),
                                     "snapshot"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--kubeconfig=" + kubeconfig_);
    auto r = testing::Run("/bin/sh", args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_TRUE(("\n" + r.err).ends_with(c.error)) << c.args[1] << ": " << r.err;
  }
}

// The binary asked to stop while it waits (kill, or Ctrl-C on a terminal)
// leaves the backup to Velero and says how to follow it.
TEST_F(SnapshotBinaryTest, StoppedWaitSaysHowToFollowTheBackup) {
  velero_.SetBeforeFinish([](kubeserver::KubeServer&, const std::string&) { return false; });
  const std::string err_file = dir_.path() + "/err";
  // A background job of a shell without job control ignores SIGINT, so the
  // shell sends SIGTERM, which takes the same way.
  const std::string script =
      "\"$0\" snapshot backup create held --wait --kubeconfig=\"$1\" 2>\"$2\" & pid=$!\n"
      "for i in $(seq 1 600); do grep -q 'held: InProgress' \"$2\" && break; sleep 0.05; done\n"
      "kill -TERM $pid; wait $pid; echo \"status $?\"\n";
  auto r = testing::Run("/bin/sh", {"-c", script, testing::TarvexBinary(), kubeconfig_, err_file});
  EXPECT_EQ(r.out, "status 143\n") << r.err;
  std::string err = testing::ReadFile(err_file);
  EXPECT_TRUE(err.ends_with(
      "backup held goes on in the cluster; follow it with: tarvexctl snapshot backup describe held\n"))
      << err;
  EXPECT_EQ(err.find("Error:"), std::string::npos) << err;
  auto held = server_.GetObject("velero.io/v1", "Backup", "velero", "held");
  ASSERT_TRUE(held.ok());
}

}  // namespace
}  // namespace tarvex
