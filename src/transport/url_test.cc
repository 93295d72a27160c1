#include "transport/url.h"

#include <gtest/gtest.h>

namespace tarvex::transport {
namespace {

TEST(ParseURL, FillsDefaultPortsAndKeepsPathPrefixes) {
  struct Case {
    std::string url;
    std::string host, port, target, host_port;
  };
  std::vector<Case> cases = {
      {"https://api.example", "api.example", "443", "/", "api.example:443"},
      {"http://api.example", "api.example", "80", "/", "api.example:80"},
      {"https://[::1]:6443/api", "::1", "6443", "/api", "[::1]:6443"},
      {"https://[fd00::10]/version", "fd00::10", "443", "/version", "[fd00::10]:443"},
      {"https://rancher.example.com/k8s/clusters/c-abc/api/v1/pods?limit=500", "rancher.example.com", "443",
       "/k8s/clusters/c-abc/api/v1/pods?limit=500", "rancher.example.com:443"},
      {"HTTPS://API.example:6443", "API.example", "6443", "/", "API.example:6443"},
      {"proxy.corp:3128", "proxy.corp", "3128", "/", "proxy.corp:3128"},  // a proxy without a scheme
  };
  for (const auto& c : cases) {
    auto u = ParseURL(c.url);
    ASSERT_TRUE(u.ok()) << c.url << ": " << u.error().Message();
    EXPECT_EQ(u->Host, c.host) << c.url;
    EXPECT_EQ(u->Port, c.port) << c.url;
    EXPECT_EQ(u->Target, c.target) << c.url;
    EXPECT_EQ(u->HostPort(), c.host_port) << c.url;
  }
  EXPECT_EQ(ParseURL("ftp://x/").error().Message(), "unsupported protocol scheme \"ftp\"");
}

TEST(RedactedURL, HidesOnlyThePassword) {
  EXPECT_EQ(RedactedURL("http://bob:hunter2@proxy:3128/x"), "http://bob:xxxxx@proxy:3128/x");
  EXPECT_EQ(RedactedURL("http://bob@proxy:3128"), "http://bob@proxy:3128");
  EXPECT_EQ(RedactedURL("http://proxy:3128/a@b"), "http://proxy:3128/a@b");
  EXPECT_EQ(RedactedURL("bob:p@ss@proxy"), "bob:xxxxx@proxy");
  auto bad = ParseURL("http://bob:hunter2@[oops");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message().find("hunter2"), std::string::npos) << bad.error().Message();
}

}  // namespace
}  // namespace tarvex::transport
