#pragma once

// A registry's answer that is not the one asked for, as a readable error:
// "GET https://host/v2/app/manifests/1.0: MANIFEST_UNKNOWN: manifest unknown; {"Tag":"1.0"}".

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::cncf::registry {

class RegistryError : public util::ErrorDetail {
 public:
  RegistryError(int status, std::string code, std::string text)
      : status_(status), code_(std::move(code)), text_(std::move(text)) {}
  std::string Text() const override { return text_; }
  int Status() const { return status_; }
  // The first error code of the body ("MANIFEST_UNKNOWN"), or "".
  const std::string& Code() const { return code_; }

 private:
  int status_;
  std::string code_;
  std::string text_;
};

// Reads the body's {"errors":[{"code","message","detail"}]} when it has
// one; otherwise names the status and quotes the body's beginning. Either
// text is cut to a few KiB; body_left counts the bytes of the body that
// were never read (transport::Response::BodyLeft).
util::Error NewRegistryError(std::string_view method, std::string_view url, int status, std::string_view body,
                             int64_t body_left = 0);

}  // namespace tarvex::cncf::registry
