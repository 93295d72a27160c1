#include "kube/api_error.h"

#include <gtest/gtest.h>

namespace tarvex::kube {
namespace {

TEST(NewAPIError, PrefersTheStatusObjectAndFallsBackToTheHTTPStatus) {
  struct Case {
    int http;
    std::string body;
    std::string reason;
    std::string message;
  };
  std::vector<Case> cases = {
      {404,
       R"({"kind":"Status","status":"Failure","message":"secrets \"x\" not found","reason":"NotFound","code":404})",
       "NotFound", "secrets \"x\" not found"},
      {409, R"({"kind":"Status","message":"pods \"p\" already exists","reason":"AlreadyExists","code":409})",
       "AlreadyExists", "pods \"p\" already exists"},
      {403, "", "Forbidden", "the server does not allow access to the requested resource"},
      {404, "404 page not found", "NotFound", "the server could not find the requested resource"},
      {401, R"({"kind":"Status","code":401})", "Unauthorized",
       "the server has asked for the client to provide credentials"},
      {500, "oops", "InternalError",
       "an error on the server (oops) has prevented the request from succeeding"},
      {418, "", "", "the server responded with the status code 418 but did not return more information"},
  };
  for (const auto& c : cases) {
    util::Error err = NewAPIError(c.http, c.body);
    ASSERT_NE(AsAPIError(err), nullptr);
    EXPECT_EQ(ReasonOf(err), c.reason) << c.http << " " << c.body;
    EXPECT_EQ(err.Message(), c.message);
  }
}

TEST(Predicates, FindTheReasonThroughWrapping) {
  util::Error gone =
      util::Wrapf(NewAPIError(410, R"({"kind":"Status","reason":"Expired","code":410,"message":"too old"})"),
                  "cannot watch: {}");
  EXPECT_TRUE(IsGone(gone));
  EXPECT_FALSE(IsNotFound(gone));
  util::Error nf = util::Error::Wrap("context", NewNotFound("deployments.apps", "istiod"));
  EXPECT_TRUE(IsNotFound(nf));
  EXPECT_EQ(nf.Message(), "context: deployments.apps \"istiod\" not found");
  EXPECT_FALSE(IsNotFound(util::Error::New("not found")));
  EXPECT_TRUE(IsForbidden(NewAPIError(403, "")));
  EXPECT_TRUE(IsConflict(NewAPIError(409, R"({"kind":"Status","reason":"Conflict","code":409})")));
  EXPECT_TRUE(IsInvalid(NewAPIError(422, "")));
  EXPECT_TRUE(IsUnauthorized(NewAPIError(401, "")));
}

}  // namespace
}  // namespace tarvex::kube
