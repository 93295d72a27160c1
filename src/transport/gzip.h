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

  // Appends the inflated bytes of `in` to *out. Members that follow one
  // another (concatenated gzip files) are inflated in turn.
  util::Status Feed(std::string_view in, std::string* out);
  // True at the end of a member with no other begun: a body that stops
  // elsewhere was cut short.
  bool Finished() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

util::Result<std::string> Gunzip(std::string_view data);

}  // namespace tarvex::transport
