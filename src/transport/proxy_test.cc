#include "transport/proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvex::transport {
namespace {

TEST(ProxyFromEnvironment, ChoosesBySchemeAndHonoursNoProxy) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string url;
    std::string want;
  };
  std::vector<Case> cases = {
      {{{"HTTPS_PROXY", "http://p:3128"}}, "https://api.example:6443/x", "http://p:3128"},
      {{{"https_proxy", "http://lower:3128"}}, "https://api.example:6443/x", "http://lower:3128"},
      {{{"HTTP_PROXY", "http://p:3128"}}, "https://api.example:6443/x", ""},
      {{{"HTTP_PROXY", "http://p:3128"}}, "http://api.example/x", "http://p:3128"},
      {{{"HTTPS_PROXY", "http://p:3128"}}, "https://127.0.0.1:6443/x", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}}, "https://localhost:6443/x", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "example.com"}}, "https://api.example.com/", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "example.com"}}, "https://example.com/", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", ".example.com"}},
       "https://example.com/",
       "http://p:3128"},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "notexample.com"}},
       "https://example.com/",
       "http://p:3128"},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "10.0.0.0/8"}}, "https://10.1.2.3:6443/", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "10.0.0.0/8"}},
       "https://11.1.2.3:6443/",
       "http://p:3128"},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "api.example:443"}},
       "https://api.example:6443/",
       "http://p:3128"},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "api.example:6443"}}, "https://api.example:6443/", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"no_proxy", " a.b , *"}}, "https://api.example/", ""},
      {{{"HTTPS_PROXY", "http://upper:3128"}, {"https_proxy", "http://lower:3128"}},
       "https://api.example/",
       "http://upper:3128"},
      {{{"HTTPS_PROXY", ""}, {"https_proxy", "http://lower:3128"}},
       "https://api.example/",
       "http://lower:3128"},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "*.example.com"}}, "https://api.example.com/", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "*.example.com"}},
       "https://example.com/",
       "http://p:3128"},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "fd00::/8"}}, "https://[fd00::1]:6443/", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "[fd00::1]:6443"}}, "https://[fd00::1]:6443/", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}, {"NO_PROXY", "10.1.2.3"}}, "https://10.1.2.3:6443/", ""},
      {{{"HTTPS_PROXY", "http://p:3128"}}, "https://[::1]:6443/", ""},
  };
  for (const auto& c : cases) {
    auto url = ParseURL(c.url);
    ASSERT_TRUE(url.ok());
    auto env = [&](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(ProxyFromEnvironment(*url, env), c.want) << c.url;
  }
}

}  // namespace
}  // namespace tarvex::transport

namespace tarvex::transport {
namespace {

TEST(ParseProxyURL, SocksProxiesDefaultToPort1080) {
  struct Case {
    std::string url;
    std::string scheme, host_port, user;
  };
  std::vector<Case> cases = {
      {"socks5://proxy", "socks5", "proxy:1080", ""},
      {"SOCKS5://bob:pw@proxy:9050", "socks5", "proxy:9050", "bob:pw"},
      {"socks5://[::1]", "socks5", "[::1]:1080", ""},
      {"http://proxy", "http", "proxy:80", ""},
      {"proxy:3128", "http", "proxy:3128", ""},
  };
  for (const auto& c : cases) {
    auto u = ParseProxyURL(c.url);
    ASSERT_TRUE(u.ok()) << c.url << ": " << u.error().Message();
    EXPECT_EQ(u->Scheme, c.scheme) << c.url;
    EXPECT_EQ(u->HostPort(), c.host_port) << c.url;
    EXPECT_EQ(u->UserInfo, c.user) << c.url;
  }
}

}  // namespace
}  // namespace tarvex::transport
