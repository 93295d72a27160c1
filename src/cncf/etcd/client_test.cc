#include "cncf/etcd/client.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::etcd {
namespace {

// A control plane of etcd pods, each answering the health command with a
// terminal's output.
class FakeEtcd : public EtcdPods {
 public:
  struct Pod {
    std::string name;
    std::string output;
    int exit_code = 0;
  };
  std::vector<Pod> pods;
  std::optional<util::Error> list_error;
  std::vector<kube::ExecRequest> requests;
  std::map<std::string, std::string> selector;

  util::Result<std::vector<std::string>> ListPods(const std::string& ns,
                                                  const std::map<std::string, std::string>& labels) override {
    EXPECT_EQ(ns, "kube-system");
    selector = labels;
    if (list_error) return *list_error;
    std::vector<std::string> names;
    for (const Pod& p : pods) names.push_back(p.name);
    return names;
  }

  kube::ExecResult Exec(const kube::ExecRequest& request) override {
    requests.push_back(request);
    for (const Pod& p : pods) {
      if (p.name != request.Pod) continue;
      kube::ExecResult r;
      r.Stdout = p.output;
      r.ExitCode = p.exit_code;
      if (p.exit_code != 0) r.Status = util::Errorf("command terminated with exit code {}", p.exit_code);
      return r;
    }
    ADD_FAILURE() << "exec in unknown pod " << request.Pod;
    return {};
  }
};

constexpr const char* kHealthy =
    "https://127.0.0.1:2379 is healthy: successfully committed proposal: took = 9.8ms\r\n";
constexpr const char* kUnhealthy =
    "https://127.0.0.1:2379 is unhealthy: failed to commit proposal: context deadline exceeded\r\n"
    "Error: unhealthy cluster\r\n";

TEST(EtcdClientTest, RunsTheHealthCommandInEveryPodWithATerminal) {
  auto fake = std::make_shared<FakeEtcd>();
  fake->pods = {{"etcd-cp-1", kHealthy}, {"etcd-cp-2", kHealthy}};
  auto report = Client(fake).Check();
  EXPECT_EQ(fake->selector,
            (std::map<std::string, std::string>{{"component", "etcd"}, {"tier", "control-plane"}}));
  ASSERT_EQ(fake->requests.size(), 2u);
  const kube::ExecRequest& r = fake->requests[0];
  EXPECT_EQ(r.Namespace, "kube-system");
  EXPECT_EQ(r.Pod, "etcd-cp-1");
  EXPECT_EQ(r.Container, "");
  EXPECT_TRUE(r.TTY);
  EXPECT_TRUE(r.Stdin.has_value());
  EXPECT_EQ(r.Command,
            (std::vector<std::string>{
                "sh", "-c",
                "ETCDCTL_ENDPOINTS=https://127.0.0.1:2379 "
                "ETCDCTL_CACERT=/var/lib/rancher/rke2/server/tls/etcd/server-ca.crt "
                "ETCDCTL_CERT=/var/lib/rancher/rke2/server/tls/etcd/server-client.crt "
                "ETCDCTL_KEY=/var/lib/rancher/rke2/server/tls/etcd/server-client.key ETCDCTL_API=3 "
                "/usr/local/bin/etcdctl endpoint health"}));
  ASSERT_EQ(report.Results.size(), 3u);
  EXPECT_EQ(report.Results[0],
            (health::Result{"ETCD_EXISTS", "The etcd pods are present", health::StatusHealthy}));
  EXPECT_EQ(report.Results[2],
            (health::Result{"ETCD_HEALTHY", "The etcd endpoints are healthy", health::StatusHealthy}));
}

TEST(EtcdClientTest, OneResultPerPodInListOrder) {
  auto fake = std::make_shared<FakeEtcd>();
  fake->pods = {
      {"etcd-1", kHealthy},
      {"etcd-2", "WARNING: something\r\n" + std::string(kHealthy)},
      {"etcd-3", "https://10.0.0.5:2379 is healthy: successfully committed proposal: took = 1ms\r\n"},
      {"etcd-4", ""},
      {"etcd-5", kUnhealthy, 1}};
  auto report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 6u);
  EXPECT_EQ(report.Results[1].Description, "The etcd endpoints are healthy");
  EXPECT_EQ(report.Results[2].Description, "The etcd endpoints are healthy");
  EXPECT_EQ(report.Results[3],
            (health::Result{"ETCD_HEALTHY", "The etcd endpoints are unhealthy", health::StatusUnhealthy}));
  EXPECT_EQ(report.Results[4].Description, "The etcd endpoints are unhealthy");
  EXPECT_EQ(report.Results[5],
            (health::Result{"ETCD_HEALTHY",
                            "Failed to get health of etcd pods. Error: command terminated with exit code 1",
                            health::StatusError}));
  EXPECT_FALSE(report.IsSuccessful());
}

TEST(EtcdClientTest, NoPodsOrAListingFailureGiveOneResult) {
  auto fake = std::make_shared<FakeEtcd>();
  auto report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0],
            (health::Result{"ETCD_EXISTS", "The etcd pods are missing", health::StatusUnhealthy}));

  fake->list_error = util::Error::New("pods is forbidden");
  report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0],
            (health::Result{"ETCD_EXISTS", "Failed to get etcd pods. Error: pods is forbidden",
                            health::StatusError}));
  EXPECT_TRUE(fake->requests.empty());
}

}  // namespace
}  // namespace tarvex::cncf::etcd
