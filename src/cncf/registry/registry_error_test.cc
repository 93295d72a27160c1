#include "cncf/registry/registry_error.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

TEST(RegistryErrorTest, ReadsTheErrorBodyOrNamesTheStatus) {
  const std::string url = "https://r:5000/v2/app/manifests/1";
  struct Case {
    std::string method;
    int status;
    std::string body;
    std::string text;
  } cases[] = {
      {"GET", 404,
       R"({"errors":[{"code":"MANIFEST_UNKNOWN","message":"manifest unknown","detail":{"Tag":"1"}}]})",
       "GET " + url + ": MANIFEST_UNKNOWN: manifest unknown; {\"Tag\":\"1\"}"},
      {"DELETE", 405,
       R"({"errors":[{"code":"UNSUPPORTED","message":"The operation is unsupported.","detail":null}]})",
       "DELETE " + url + ": UNSUPPORTED: The operation is unsupported."},
      {"GET", 401,
       R"({"errors":[{"code":"UNAUTHORIZED","message":"authentication required"},{"code":"DENIED","message":"no"}]})",
       "GET " + url + ": multiple errors returned: UNAUTHORIZED: authentication required; DENIED: no"},
      {"HEAD", 404, "",
       "HEAD " + url + ": unexpected status code 404 Not Found (a HEAD response has no body to say more)"},
      {"GET", 502, "<html>bad gateway</html>\n",
       "GET " + url + ": unexpected status code 502 Bad Gateway: <html>bad gateway</html>"},
      {"GET", 418, R"({"message":"not the registry's shape"})",
       "GET " + url + ": unexpected status code 418: {\"message\":\"not the registry's shape\"}"},
  };
  for (const Case& c : cases) {
    util::Error err = NewRegistryError(c.method, url, c.status, c.body);
    EXPECT_EQ(err.Message(), c.text);
    ASSERT_NE(err.As<RegistryError>(), nullptr);
    EXPECT_EQ(err.As<RegistryError>()->Status(), c.status);
  }
  EXPECT_EQ(NewRegistryError("GET", url, 404, cases[0].body).As<RegistryError>()->Code(), "MANIFEST_UNKNOWN");
}

}  // namespace
}  // namespace tarvex::cncf::registry
