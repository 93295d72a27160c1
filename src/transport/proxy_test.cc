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
