#include "cncf/registry/registry_error.h"

#include <vector>

#include "encoding/json_reader.h"
#include "encoding/json_writer.h"
#include "transport/error_body.h"

namespace tarvex::cncf::registry {
namespace {

const char* statusText(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

// The beginning of a body that is not the registry's error document (an
// HTML page from a proxy, say).
std::string trimmed(std::string_view body, int64_t body_left) {
  if (body_left == 0) {
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back()))) body.remove_suffix(1);
  }
  return transport::CutText(body, 512, body_left);
}

}  // namespace

util::Error NewRegistryError(std::string_view method, std::string_view url, int status, std::string_view body,
                             int64_t body_left) {
  std::string prefix = std::string(method) + " " + std::string(url) + ": ";
  std::vector<std::string> parts;
  std::string first_code;
  auto doc = encoding::ParseJSON(body);
  if (doc.ok() && doc->kind() == encoding::Node::Kind::Mapping) {
    if (const auto* errors = doc->Find("errors"); errors != nullptr) {
      for (const auto& e : errors->Items()) {
        if (e.kind() != encoding::Node::Kind::Mapping) continue;
        const auto* code = e.Find("code");
        const auto* message = e.Find("message");
        std::string text =
            code != nullptr && code->kind() == encoding::Node::Kind::String ? code->AsString() : "";
        if (first_code.empty()) first_code = text;
        if (message != nullptr && message->kind() == encoding::Node::Kind::String)
          text += ": " + message->AsString();
        const auto* detail = e.Find("detail");
        if (detail != nullptr && !detail->IsNull()) {
          std::string d = encoding::ToJSON(*detail, {.indent = 0, .escape_html = false});
          while (!d.empty() && d.back() == '\n') d.pop_back();
          text += "; " + d;
        }
        parts.push_back(std::move(text));
      }
    }
  }
  std::string text;
  if (parts.size() == 1) {
    text = transport::CutText(parts[0]);
  } else if (parts.size() > 1) {
    text = "multiple errors returned: ";
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
    text = transport::CutText(text);
  } else {
    text = "unexpected status code " + std::to_string(status);
    if (const char* word = statusText(status); *word != '\0') text += std::string(" ") + word;
    std::string b = trimmed(body, body_left);
    if (!b.empty()) {
      text += ": " + b;
    } else if (method == "HEAD") {
      text += " (a HEAD response has no body to say more)";
    }
  }
  return util::Error::FromDetail(std::make_shared<RegistryError>(status, first_code, prefix + text));
}

}  // namespace tarvex::cncf::registry
