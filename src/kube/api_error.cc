#include "kube/api_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <cctype>

#include "transport/error_body.h"

namespace tarvex::kube {
namespace {

// The Go client keeps at most this much of a body that is not a Status.
constexpr size_t kMaxUnstructuredText = 2048;

bool IsText(std::string_view content_type) {
  size_t b = content_type.find_first_not_of(" \t");
  if (b == std::string_view::npos) return false;
  std::string_view media = content_type.substr(b, 5);
  return media.size() == 5 && std::equal(media.begin(), media.end(), "text/", [](char a, char c) {
           return std::tolower(static_cast<unsigned char>(a)) == c;
         });
}

std::string TrimSpace(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n\v\f");
  return std::string(s.substr(b, e - b + 1));
}

// The Go client's reason and message for a response that carries no Status;
// server_message is the body's text or "unknown".
std::pair<std::string, std::string> ReasonForCode(int code, std::string_view method,
                                                  const std::string& server_message) {
  bool no_message = server_message.empty() || server_message == "unknown";
  switch (code) {
    case 400:
      return {"BadRequest", "the server rejected our request for an unknown reason"};
    case 401:
      return {"Unauthorized", "the server has asked for the client to provide credentials"};
    case 403:
      // The server's text says who may not do what.
      return {"Forbidden",
              no_message ? "the server does not allow access to the requested resource" : server_message};
    case 404:
      return {"NotFound", "the server could not find the requested resource"};
    case 405:
      return {"MethodNotAllowed", "the server does not allow this method on the requested resource"};
    case 406:
      return {"NotAcceptable",
              no_message ? "the server was unable to respond with a content type that the client supports"
                         : server_message};
    case 409:
      return {method == "POST" ? "AlreadyExists" : "Conflict", "the server reported a conflict"};
    case 415:
      return {"UnsupportedMediaType",
              no_message ? "the server was unable to handle the media type requested" : server_message};
    case 422:
      return {"Invalid", "the server rejected our request due to an error in our request"};
    case 429:
      return {"TooManyRequests",
              "the server has received too many requests and has asked us to try again later"};
    case 503:
      return {"ServiceUnavailable", "the server is currently unable to handle the request"};
    case 504:
      return {"Timeout",
              "the server was unable to return a response in the time allotted, but may still be processing "
              "the request"};
    default:
      if (code >= 500) {
        return {"InternalError", fmt::format("an error on the server ({:?}) has prevented the request from "
                                             "succeeding",
                                             server_message)};
      }
      return {"",
              fmt::format("the server responded with the status code {} but did not return more information",
                          code)};
  }
}

// The JSON string that starts at text[at] (just after its opening quote),
// decoded up to its closing quote or up to the end of text, where an answer
// read only in part was cut.
std::string partialJSONString(std::string_view text, size_t at) {
  std::string out;
  while (at < text.size() && text[at] != '"') {
    char c = text[at++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at >= text.size()) break;
    char e = text[at++];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        if (at + 4 > text.size()) return out;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
          const int h = std::tolower(static_cast<unsigned char>(text[at++]));
          code = code * 16 + static_cast<unsigned>(std::isdigit(h)        ? h - '0'
                                                   : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                                          : 0);
        }
        // Enough for a message: the code point as UTF-8, a lone surrogate
        // as U+FFFD.
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        break;
      }
      default:
        out += e;  // \" \\ \/
    }
  }
  return out;
}

// Where the string value of "key" starts in a Status object's text (just
// after its opening quote), or npos.
size_t stringValueOf(std::string_view text, std::string_view key) {
  const std::string quoted = "\"" + std::string(key) + "\"";
  for (size_t at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
    size_t i = text.find_first_not_of(" \t\r\n", at + quoted.size());
    if (i == std::string_view::npos || text[i] != ':') continue;
    i = text.find_first_not_of(" \t\r\n", i + 1);
    if (i != std::string_view::npos && text[i] == '"') return i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

util::Error NewAPIError(int http_status, std::string_view body, std::string_view content_type,
                        std::string_view method, int64_t unread) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(body, ec);
  if (!ec && v.is_object()) {
    const auto& obj = v.get_object();
    auto* kind = obj.if_contains("kind");
    auto* status = obj.if_contains("status");
    bool success = status != nullptr && status->is_string() && status->get_string() == "Success";
    if (kind != nullptr && kind->is_string() && kind->get_string() == "Status" && !success) {
      std::string reason, message;
      int code = http_status;
      if (auto* r = obj.if_contains("reason"); r && r->is_string()) reason = std::string(r->get_string());
      if (auto* m = obj.if_contains("message"); m && m->is_string()) message = std::string(m->get_string());
      if (auto* c = obj.if_contains("code"); c && c->is_int64() && c->get_int64() != 0) {
        code = static_cast<int>(c->get_int64());
      }
      // The server's own words, but not a page of them: a message of any
      // length would become the whole error line.
      message = transport::CutText(message);
      if (reason.empty() || message.empty()) {
        auto [r, m] = ReasonForCode(code, method, "unknown");
        if (reason.empty()) reason = r;
        if (message.empty()) message = m;
      }
      return util::Error::FromDetail(std::make_shared<APIError>(code, reason, message));
    }
  }
  // A Status cut where the client stopped reading: its reason and message
  // as far as they came, the message cut as a whole one is.
  if (ec && unread > 0 && body.find_first_not_of(" \t\r\n") != std::string_view::npos &&
      body[body.find_first_not_of(" \t\r\n")] == '{') {
    size_t kind = stringValueOf(body, "kind");
    size_t at = stringValueOf(body, "message");
    if (kind != std::string_view::npos && body.substr(kind, 7) == "Status\"" &&
        at != std::string_view::npos) {
      std::string message = partialJSONString(body, at);
      const bool whole = at + message.size() < body.size();
      message = transport::CutText(message, transport::kErrorTextBytes, whole ? 0 : unread);
      std::string reason;
      if (size_t r = stringValueOf(body, "reason"); r != std::string_view::npos) {
        std::string_view rest = body.substr(r);
        if (size_t end = rest.find('"'); end != std::string_view::npos)
          reason = std::string(rest.substr(0, end));
      }
      auto [fallback_reason, fallback_message] = ReasonForCode(http_status, method, "unknown");
      if (reason.empty()) reason = fallback_reason;
      if (message.empty()) message = fallback_message;
      return util::Error::FromDetail(std::make_shared<APIError>(http_status, reason, message));
    }
  }
  std::string server_message = "unknown";
  if (IsText(content_type)) server_message = TrimSpace(body.substr(0, kMaxUnstructuredText));
  auto [reason, message] = ReasonForCode(http_status, method, server_message);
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
