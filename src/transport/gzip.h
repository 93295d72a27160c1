#pragma once

// Inflating gzip-encoded bodies piece by piece (watch streams arrive
// compressed too).

#include <memory>
#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::transport {

class GzipReader {
 public:
  GzipReader();
  ~GzipReader();
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  // Appends the inflated bytes of `in` to *out.
  util::Status Feed(std::string_view in, std::string* out);
  // True once the end of the compressed stream was read: a body that stops
  // before it was cut short.
  bool Finished() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

util::Result<std::string> Gunzip(std::string_view data);

}  // namespace tarvex::transport
