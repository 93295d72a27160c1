/*
 * Checks how NewAPIError turns an HTTP status, a body and its content type into a reason and a
 * message, and how the predicates read that reason back. No server takes part: bodies are literals
 * handed straight to the function. Two tests are tables whose rows run through one loop. The test
 * between them mostly calls the predicates, on wrapped errors too, so that the lookup has to walk
 * the chain.
 */
#include "kube/api_error.h"

#include <gtest/gtest.h>

namespace tarvex::kube {
namespace {

TEST(NewAPIError, PrefersTheStatusObjectAndFallsBackToTheHTTPStatus) {
  struct Case {
    int http;
    std::string body;
    std::string content_type;
    std::string reason;
    std::string message;
  };
  // A body that is no Status counts differently by status. For 403 the plain text becomes the
  // message itself, for 500 and 502 it is quoted inside a fixed sentence, and for 404, 401 and 503
  // it is dropped for the fixed sentence. The 401 row with a Status that has neither reason nor
  // message takes both from the HTTP status.
  std::vector<Case> cases = {
      {404,
       R"({"kind":"Status","status":"Failure","message":"secrets \"x\" not found","reason":"NotFound","code":404})",
       "", "NotFound", "secrets \"x\" not found"},
      {409, R"({"kind":"Status","message":"pods \"p\" already exists","reason":"AlreadyExists","code":409})",
       "", "AlreadyExists", "pods \"p\" already exists"},
      {403, "", "", "Forbidden", "the server does not allow access to the requested resource"},
      {403, "forbidden by the gateway\n", "text/plain", "Forbidden", "forbidden by the gateway"},
      {404, "404 page not found", "text/plain; charset=utf-8", "NotFound",
       "the server could not find the requested resource"},
      {401, R"({"kind":"Status","code":401})", "application/json", "Unauthorized",
       "the server has asked for the client to provide credentials"},
      {401, "Unauthorized", "text/plain", "Unauthorized",
       "the server has asked for the client to provide credentials"},
      // A proxy's HTML page is quoted, an unreadable body is "unknown".
      {500, "oops", "text/plain", "InternalError",
       "an error on the server (\"oops\") has prevented the request from succeeding"},
      {502, "<html>\n<h1>502 Bad Gateway</h1>\n</html>\n", "text/html", "InternalError",
       "an error on the server (\"<html>\\n<h1>502 Bad Gateway</h1>\\n</html>\") has prevented the request "
       "from succeeding"},
      {500, "\x01\x02", "application/octet-stream", "InternalError",
       "an error on the server (\"unknown\") has prevented the request from succeeding"},
      {503, "<html>maintenance</html>", "text/html", "ServiceUnavailable",
       "the server is currently unable to handle the request"},
      {418, "", "", "", "the server responded with the status code 418 but did not return more information"},
      {302, "", "text/html", "",
       "the server responded with the status code 302 but did not return more information"},
      {410, "", "", "", "the server responded with the status code 410 but did not return more information"},
  };
  for (const auto& c : cases) {
    util::Error err = NewAPIError(c.http, c.body, c.content_type);
    // ReasonOf gives "" both for an empty reason and for a chain without an API error, so for the
    // 418, 302 and 410 rows the reason check alone could not tell the two apart.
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
  // The text reads like a NotFound, but there is no APIError in the chain: the predicates go by
  // type and reason, not by words.
  EXPECT_FALSE(IsNotFound(util::Error::New("not found")));
  EXPECT_TRUE(IsForbidden(NewAPIError(403, "")));
  EXPECT_TRUE(IsConflict(NewAPIError(409, R"({"kind":"Status","reason":"Conflict","code":409})")));
  EXPECT_TRUE(IsInvalid(NewAPIError(422, "")));
  EXPECT_TRUE(IsUnauthorized(NewAPIError(401, "")));
  // Without a body a 410 has an empty reason, as the table above shows, so IsGone has to go by the
  // status code here.
  EXPECT_TRUE(IsGone(NewAPIError(410, "")));
  // A 409 of a create is the object already being there.
  EXPECT_TRUE(IsAlreadyExists(NewAPIError(409, "", "", "POST")));
  // Same status and empty body as the create above; only the method differs, and it alone moves
  // the reason from AlreadyExists to Conflict.
  EXPECT_TRUE(IsConflict(NewAPIError(409, "", "", "PUT")));
  // Big bodies are cut as the Go client cuts them.
  std::string page(5000, 'x');
  // Of the 5000 characters the first 2048 are quoted and the other 2952 go without a mark that
  // something was cut.
  EXPECT_EQ(NewAPIError(500, page, "text/html").Message(),
            "an error on the server (\"" + std::string(2048, 'x') +
                "\") has prevented the request from succeeding");
}

// An error answer read only in part: a Status cut there keeps its reason
// and its message as far as they came; anything else reads as before.
TEST(NewAPIError, AStatusCutWhereTheClientStoppedReadingKeepsItsMessage) {
  struct Case {
    std::string body;
    // Above zero, a body that ends early may be a cut Status and is read as far as it goes; at
    // zero the same kind of body is simply broken.
    int64_t unread;
    std::string reason;
    std::string message;
  } cases[] = {
      {R"({"kind":"Status","apiVersion":"v1","status":"Failure","reason":"Forbidden","message":"no \"x\"\u00e9\n and mo)",
       100, "Forbidden", "no \"x\"\u00e9\n and mo"},
      {R"({"kind": "Status", "message": "cut in an escape \u00)", 10, "InternalError", "cut in an escape "},
      // The message came whole; only what follows it was cut.
      {R"({"kind":"Status","message":"whole","reason":"Confl)", 10, "InternalError", "whole"},
      {R"({"kind":"Pod","message":"not a status)", 10, "InternalError",
       "an error on the server (\"unknown\") has prevented the request from succeeding"},
      // Nothing left unread: a broken body is no Status, as before.
      {R"({"kind":"Status","message":"broken)", 0, "InternalError",
       "an error on the server (\"unknown\") has prevented the request from succeeding"},
  };
  for (const Case& c : cases) {
    util::Error err = NewAPIError(500, c.body, "application/json", "GET", c.unread);
    const APIError* api = AsAPIError(err);
    ASSERT_NE(api, nullptr) << c.body;
    EXPECT_EQ(api->Code(), 500) << c.body;
    EXPECT_EQ(api->Reason(), c.reason) << c.body;
    EXPECT_EQ(err.Message(), c.message) << c.body;
  }
}

}  // namespace
}  // namespace tarvex::kube
