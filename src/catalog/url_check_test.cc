#include "catalog/url_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::catalog {
namespace {

TEST(CheckURLField, AcceptsHTTPAndHTTPSAbsoluteURIs) {
  for (const char* ok :
       {"https://tandrel.example.com", "http://host:8080/path?q=1", "HTTPS://HOST/", "http://[::1]/",
        "http://[::1]:8443/", "http://host:/", "https://user:pw@host:443/"}) {
    EXPECT_FALSE(CheckURLField(ok, "tandrel_url", "cogcenter").has_value()) << ok;
  }
}

TEST(CheckURLField, NamesTheSchemeOrTheParseProblem) {
  const std::string scheme_error =
      "product \"cogcenter\" field tandrel_url requires the scheme to be one of (http or https)";
  struct Case {
    const char* value;
    bool parse_error;
  };
  const Case cases[] = {
      {"ftp://files.example.com", false},
      {"/just/a/path", false},
      {"localhost:8080", false},
      {"tandrel.example.com", true},
      {"https://host/#fragment", true},
      {"https://host/\x01", true},
      {"relative/path", true},
  };
  for (const auto& c : cases) {
    auto problem = CheckURLField(c.value, "tandrel_url", "cogcenter");
    ASSERT_TRUE(problem.has_value()) << c.value;
    if (c.parse_error) {
      EXPECT_THAT(problem->Message(), testing::StartsWith("cannot parse field tandrel_url for cogcenter: "))
          << c.value;
    } else {
      EXPECT_EQ(problem->Message(), scheme_error) << c.value;
    }
  }
}

TEST(CheckURLField, RefusesAPortThatIsNotDigits) {
  struct Case {
    const char* value;
    const char* port;
  };
  const Case cases[] = {
      {"http://h:abc", ":abc"},
      {"https://t:443abc/", ":443abc"},
      {"http://[::1]:x1/", ":x1"},
      {"https://user:pw@host:-1/", ":-1"},
  };
  for (const auto& c : cases) {
    auto problem = CheckURLField(c.value, "tandrel_url", "cogcenter");
    ASSERT_TRUE(problem.has_value()) << c.value;
    EXPECT_EQ(problem->Message(), fmt::format("cannot parse field tandrel_url for cogcenter: parse \"{}\": "
                                              "invalid port \"{}\" after host",
                                              c.value, c.port));
  }
}

}  // namespace
}  // namespace tarvex::catalog
