#include "kube/server_url.h"

#include <gtest/gtest.h>

namespace tarvex::kube {
namespace {

TEST(ServerURL, KeepsThePrefixAndDropsQueryAndFragmentAsKubectl) {
  struct Case {
    std::string server;
    bool tls;
    std::string base;  // or the error
  };
  std::vector<Case> cases = {
      {"https://h:6443", true, "https://h:6443"},
      {"https://h:6443/", true, "https://h:6443"},
      {"https://h:6443/pfx?x=1", true, "https://h:6443/pfx"},
      {"https://h:6443?x=1", true, "https://h:6443"},
      {"https://h:6443/pfx#frag", true, "https://h:6443/pfx%23frag"},
      {"https://h:6443#frag", true, "https://h:6443"},
      {"https://h/k8s/clusters/c-1/", true, "https://h/k8s/clusters/c-1"},
      {"HTTPS://h/p", true, "https://h/p"},
      {"http://h:8080/pfx", false, "http://h:8080/pfx"},
      // Without a scheme the server is spoken to over plain HTTP.
      {"127.0.0.1:6443", false, "http://127.0.0.1:6443"},
      {"localhost:6443", false, "http://localhost:6443"},
      {"api.example", false, "http://api.example"},
      {"127.0.0.1:6443/pfx?x=1", false,
       "error: host must be a URL or a host:port pair: \"127.0.0.1:6443/pfx?x=1\""},
      {"", false, "error: host must be a URL or a host:port pair"},
  };
  for (const auto& c : cases) {
    std::string cleaned = CleanServerURL(c.server);
    EXPECT_EQ(IsTransportTLS(cleaned), c.tls) << c.server;
    auto base = RequestBaseURL(cleaned);
    EXPECT_EQ(base.ok() ? *base : "error: " + base.error().Message(), c.base) << c.server;
  }
}

}  // namespace
}  // namespace tarvex::kube
