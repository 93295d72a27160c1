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
      // Under CGI only HTTP_PROXY is suspect (a request's "Proxy:" header
      // sets it); HTTPS_PROXY is still used.
      {{{"HTTPS_PROXY", "http://p:3128"}, {"REQUEST_METHOD", "GET"}},
       "https://api.example/",
       "http://p:3128"},
      {{{"HTTP_PROXY", ""}, {"REQUEST_METHOD", "GET"}}, "http://api.example/", ""},
  };
  for (const auto& c : cases) {
    auto url = ParseURL(c.url);
    ASSERT_TRUE(url.ok());
    auto env = [&](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    auto got = ProxyFromEnvironment(*url, env);
    ASSERT_TRUE(got.ok()) << c.url << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.url;
  }
}

// As Go's client: refused for every plain-http target, loopback and
// NO_PROXY exemptions included, since the value itself is not to be trusted.
TEST(ProxyFromEnvironment, RefusesHTTPProxyInACGIEnvironment) {
  for (const char* name : {"HTTP_PROXY", "http_proxy"}) {
    for (const char* url : {"http://api.example/x", "http://127.0.0.1:8080/x"}) {
      std::map<std::string, std::string> vars = {{name, "http://p:3128"}, {"REQUEST_METHOD", "POST"}};
      auto env = [&](const std::string& n) -> std::optional<std::string> {
        auto it = vars.find(n);
        if (it == vars.end()) return std::nullopt;
        return it->second;
      };
      auto got = ProxyFromEnvironment(*ParseURL(url), env);
      ASSERT_FALSE(got.ok()) << name << " " << url;
      EXPECT_EQ(got.error().Message(),
                "refusing to use HTTP_PROXY value in CGI environment; see golang.org/s/cgihttpproxy");
    }
  }
}

// Go sends "user:" for a user without a password, and ":" for "@" alone.
TEST(ProxyAuthorization, IsTheUserAndPasswordAsGoJoinsThem) {
  struct Case {
    std::string url, want;
  };
  std::vector<Case> cases = {
      {"http://proxy:3128", ""},
      {"http://pu@proxy:3128", "Basic cHU6"},              // "pu:"
      {"http://pu:pw@proxy:3128", "Basic cHU6cHc="},       // "pu:pw"
      {"http://p%3Au:p%40w@proxy", "Basic cDp1OnBAdw=="},  // "p:u:p@w", each part decoded
      {"http://@proxy", "Basic Og=="},                     // ":"
  };
  for (const auto& c : cases) {
    auto u = ParseProxyURL(c.url);
    ASSERT_TRUE(u.ok()) << c.url;
    EXPECT_EQ(ProxyAuthorization(*u), c.want) << c.url;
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
