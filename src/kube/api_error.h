#pragma once

// Errors the API server returned: HTTP status, the Status object's reason and
// message. The error text is the server's message (`secrets "x" not found`).

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::kube {

// metav1.StatusReason values.
inline constexpr std::string_view kReasonNotFound = "NotFound";
inline constexpr std::string_view kReasonAlreadyExists = "AlreadyExists";
inline constexpr std::string_view kReasonConflict = "Conflict";
inline constexpr std::string_view kReasonForbidden = "Forbidden";
inline constexpr std::string_view kReasonUnauthorized = "Unauthorized";
inline constexpr std::string_view kReasonGone = "Gone";
inline constexpr std::string_view kReasonExpired = "Expired";
inline constexpr std::string_view kReasonInvalid = "Invalid";
inline constexpr std::string_view kReasonBadRequest = "BadRequest";
inline constexpr std::string_view kReasonMethodNotAllowed = "MethodNotAllowed";
inline constexpr std::string_view kReasonTimeout = "Timeout";
inline constexpr std::string_view kReasonTooManyRequests = "TooManyRequests";
inline constexpr std::string_view kReasonInternalError = "InternalError";
inline constexpr std::string_view kReasonServiceUnavailable = "ServiceUnavailable";

class APIError : public util::ErrorDetail {
 public:
  APIError(int code, std::string reason, std::string message)
      : code_(code), reason_(std::move(reason)), message_(std::move(message)) {}
  std::string Text() const override { return message_; }

  int Code() const { return code_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Message() const { return message_; }

 private:
  int code_;
  std::string reason_;
  std::string message_;
};

// An error made from an API server response that is not a success. The body
// is parsed as a Status object when it is one; otherwise the reason follows
// from the HTTP status, and the message is the Go client's for such a
// response (`the server could not find the requested resource`, `an error on
// the server ("<text>") has prevented the request from succeeding`, ...).
// A body is quoted in the message only when content_type is text/*: an HTML
// page from a proxy reads as the page's text, a binary body as "unknown".
// method tells a 409 of a create (AlreadyExists) from other conflicts.
// unread counts the bytes of the answer the client did not read (an error
// answer is read only in part): a Status cut there still gives its message,
// up to the cut.
util::Error NewAPIError(int http_status, std::string_view body, std::string_view content_type = "",
                        std::string_view method = "", int64_t unread = 0);

// A NotFound error as the server gives it: `<resource> "<name>" not found`.
util::Error NewNotFound(std::string_view resource, std::string_view name);

// The API error anywhere in the chain, or nullptr.
const APIError* AsAPIError(const util::Error& err);

// The reason of the API error in the chain ("" when there is none).
std::string ReasonOf(const util::Error& err);

bool IsNotFound(const util::Error& err);
bool IsAlreadyExists(const util::Error& err);
bool IsConflict(const util::Error& err);
bool IsForbidden(const util::Error& err);
bool IsUnauthorized(const util::Error& err);
bool IsInvalid(const util::Error& err);
// 410 Gone or the reason Expired: a resource version too old to watch from.
bool IsGone(const util::Error& err);

}  // namespace tarvex::kube
