#pragma once

// The registry's JSON answers as the client reads them, and the bounds on
// what a registry may send: an answer of a few MiB, a listing of so many
// pages and names. A registry is outside input; a hostile or broken one
// must not hold a command for ever or take the machine's memory.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/timestamp.h"

namespace tarvex::cncf::registry {

// The longest JSON answer (catalog page, tag list, manifest, token, error
// document), counted after inflating: the distribution's own bound on a
// manifest, and far above any page of names.
inline constexpr uint64_t kMaxAnswerBytes = uint64_t{4} << 20;
// A listing that goes past either bound is refused, not cut short: a
// partial list would make cleanup and validate answer wrongly.
inline constexpr int kMaxListPages = 10000;
inline constexpr size_t kMaxListEntries = 1000000;

// The texts under key of a catalog ("repositories") or tag list ("tags")
// answer of url; null or absent is an empty list.
util::Result<std::vector<std::string>> ParseNameList(std::string_view body, const char* key,
                                                     const std::string& url);

struct TokenAnswer {
  std::string Token;
  std::chrono::seconds Lifetime{0};  // what is left of it when it was asked for
};

// The token service's answer ("token" or "access_token", "expires_in",
// "issued_at"), asked for at `asked` by our wall clock.
util::Result<TokenAnswer> ParseTokenAnswer(std::string_view body, util::TimePoint asked);

}  // namespace tarvex::cncf::registry
