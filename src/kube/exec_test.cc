#include "kube/exec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kube/api_error.h"
#include "kube/test_fixture.h"

namespace tarvex::kube {
namespace {

using ::testing::HasSubstr;

class ExecTest : public KubeServerTest {
 protected:
  void SetUp() override {
    KubeServerTest::SetUp();
    ASSERT_TRUE(server_.CreateObject(Pod("kube-system", "etcd-0", "etcd")).ok());
    kubeserver::ExecMatch any;
    any.read_stdin = true;
    server_.AddExecHandler(any, [this](const kubeserver::ExecRequest& r) {
      seen_.push_back(r);
      kubeserver::ExecResult out;
      if (r.command.size() > 1 && r.command[1] == "fail") {
        out.stderr_data = "boom\n";
        out.exit_code = 3;
      } else if (r.has_stdin) {
        out.stdout_data = "got:" + r.stdin_data;
      } else {
        out.stdout_data = "out\n";
        out.stderr_data = "err\n";
      }
      return out;
    });
  }

  ExecRequest Request(std::vector<std::string> command) {
    ExecRequest r;
    r.Namespace = "kube-system";
    r.Pod = "etcd-0";
    r.Command = std::move(command);
    return r;
  }

  std::vector<kubeserver::ExecRequest> seen_;
};

TEST_F(ExecTest, CollectsOutputOfASuccessfulCommand) {
  ExecRequest r = Request({"sh", "-c", "echo out; echo err >&2"});
  r.Container = "c";
  ExecResult res = client_->RESTClient().Exec(r);
  ASSERT_TRUE(res.Status.ok()) << res.Status.error().Message();
  EXPECT_EQ(res.ExitCode, 0);
  EXPECT_EQ(res.Stdout, "out\n");
  EXPECT_EQ(res.Stderr, "err\n");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].command, (std::vector<std::string>{"sh", "-c", "echo out; echo err >&2"}));
  EXPECT_EQ(seen_[0].container, "c");
  EXPECT_FALSE(seen_[0].has_stdin);
}

TEST_F(ExecTest, NonZeroExitReadsAsCommandTerminated) {
  ExecResult res = client_->RESTClient().Exec(Request({"sh", "fail"}));
  ASSERT_FALSE(res.Status.ok());
  EXPECT_EQ(res.Status.error().Message(), "command terminated with exit code 3");
  EXPECT_EQ(res.ExitCode, 3);
  EXPECT_EQ(res.Stderr, "boom\n");
}

TEST_F(ExecTest, SendsStandardInputAndClosesIt) {
  ExecRequest r = Request({"cat"});
  r.Stdin = "hello";
  ExecResult res = client_->RESTClient().Exec(r);
  ASSERT_TRUE(res.Status.ok()) << res.Status.error().Message();
  EXPECT_EQ(res.Stdout, "got:hello");
}

TEST_F(ExecTest, TTYRequestIsPassedOn) {
  ExecRequest r = Request({"sh", "-c", "true"});
  r.TTY = true;
  EXPECT_THAT(client_->RESTClient().ExecURL(r),
              HasSubstr("/api/v1/namespaces/kube-system/pods/etcd-0/exec?command=sh&command=-c&command=true&"
                        "stdout=true&stderr=true&tty=true"));
  ExecResult res = client_->RESTClient().Exec(r);
  ASSERT_TRUE(res.Status.ok()) << res.Status.error().Message();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_TRUE(seen_[0].tty);
}

TEST_F(ExecTest, MissingPodIsTheServersNotFound) {
  ExecRequest r = Request({"true"});
  r.Pod = "ghost";
  ExecResult res = client_->RESTClient().Exec(r);
  ASSERT_FALSE(res.Status.ok());
  EXPECT_TRUE(IsNotFound(res.Status.error()));
  EXPECT_EQ(res.Status.error().Message(), "pods \"ghost\" not found");
  EXPECT_EQ(res.ExitCode, -1);
}

}  // namespace
}  // namespace tarvex::kube
