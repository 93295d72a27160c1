#include "kube/api_error.h"

#include <fmt/format.h>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

namespace tarvex::kube {
namespace {

// The Go client's reason and message for a response that carries no Status.
std::pair<std::string, std::string> ReasonForCode(int code, std::string_view body) {
  switch (code) {
    case 400:
      return {"BadRequest", "the server rejected our request for an unknown reason"};
    case 401:
      return {"Unauthorized", "the server has asked for the client to provide credentials"};
    case 403:
      return {"Forbidden", "the server does not allow access to the requested resource"};
    case 404:
      return {"NotFound", "the server could not find the requested resource"};
    case 405:
      return {"MethodNotAllowed", "the server does not allow this method on the requested resource"};
    case 406:
      return {"NotAcceptable",
              "the server was unable to respond with a content type that the client supports"};
    case 409:
      return {"Conflict", "the server reported a conflict"};
    case 410:
      return {"Gone", "the server no longer has the requested resource"};
    case 413:
      return {"RequestEntityTooLarge", "the server has rejected the request because it is too large"};
    case 415:
      return {"UnsupportedMediaType", "the server was unable to handle the media type requested"};
    case 422:
      return {"Invalid", "the server rejected our request due to an error in our request"};
    case 429:
      return {"TooManyRequests",
              "the server has received too many requests and has asked us to try again later"};
    case 500:
      return {"InternalError", "an error on the server (" + std::string(body.substr(0, 1024)) +
                                   ") has prevented the request from succeeding"};
    case 503:
      return {"ServiceUnavailable", "the server is currently unable to handle the request"};
    case 504:
      return {"Timeout",
              "the server was unable to return a response in the time allotted, but may still be processing "
              "the request"};
    default:
      return {"",
              fmt::format("the server responded with the status code {} but did not return more information",
                          code)};
  }
}

}  // namespace

util::Error NewAPIError(int http_status, std::string_view body) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(body, ec);
  if (!ec && v.is_object()) {
    const auto& obj = v.get_object();
    auto* kind = obj.if_contains("kind");
    if (kind != nullptr && kind->is_string() && kind->get_string() == "Status") {
      std::string reason, message;
      int code = http_status;
      if (auto* r = obj.if_contains("reason"); r && r->is_string()) reason = std::string(r->get_string());
      if (auto* m = obj.if_contains("message"); m && m->is_string()) message = std::string(m->get_string());
      if (auto* c = obj.if_contains("code"); c && c->is_int64() && c->get_int64() != 0) {
        code = static_cast<int>(c->get_int64());
      }
      if (reason.empty() || message.empty()) {
        auto [r, m] = ReasonForCode(code, body);
        if (reason.empty()) reason = r;
        if (message.empty()) message = m;
      }
      return util::Error::FromDetail(std::make_shared<APIError>(code, reason, message));
    }
  }
  auto [reason, message] = ReasonForCode(http_status, body);
  return util::Error::FromDetail(std::make_shared<APIError>(http_status, reason, message));
}

util::Error NewNotFound(std::string_view resource, std::string_view name) {
  return util::Error::FromDetail(
      std::make_shared<APIError>(404, "NotFound", fmt::format("{} \"{}\" not found", resource, name)));
}

const APIError* AsAPIError(const util::Error& err) { return err.As<APIError>(); }

std::string ReasonOf(const util::Error& err) {
  const APIError* e = AsAPIError(err);
  return e == nullptr ? "" : e->Reason();
}

namespace {
bool HasReason(const util::Error& err, std::string_view reason, int code) {
  const APIError* e = AsAPIError(err);
  if (e == nullptr) return false;
  if (!e->Reason().empty()) return e->Reason() == reason;
  return e->Code() == code;
}
}  // namespace

bool IsNotFound(const util::Error& err) { return HasReason(err, kReasonNotFound, 404); }
bool IsAlreadyExists(const util::Error& err) { return HasReason(err, kReasonAlreadyExists, 409); }
bool IsConflict(const util::Error& err) { return HasReason(err, kReasonConflict, 409); }
bool IsForbidden(const util::Error& err) { return HasReason(err, kReasonForbidden, 403); }
bool IsUnauthorized(const util::Error& err) { return HasReason(err, kReasonUnauthorized, 401); }
bool IsInvalid(const util::Error& err) { return HasReason(err, kReasonInvalid, 422); }
bool IsGone(const util::Error& err) {
  const APIError* e = AsAPIError(err);
  if (e == nullptr) return false;
  return e->Code() == 410 || e->Reason() == kReasonGone || e->Reason() == kReasonExpired;
}

}  // namespace tarvex::kube
