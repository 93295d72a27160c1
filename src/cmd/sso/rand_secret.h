#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "util/error.h"

namespace tarvex::cmd::sso {

// Where random bytes come from; tests put a fixed source in its place.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills all of out with random bytes.
  virtual util::Status Fill(std::span<uint8_t> out) = 0;
};

// The operating system's cryptographically secure source (getrandom(2)).
std::shared_ptr<RandomSource> NewOSRandomSource();

// A 24-character client secret, each character drawn uniformly and
// independently from a-z, A-Z and 0-9. Bytes of 248 and above are drawn
// again, so that every character is equally likely. A failed draw gives
// "failed to generate a random integer: %w".
util::Result<std::string> newRandSecret(RandomSource& random);

}  // namespace tarvex::cmd::sso
