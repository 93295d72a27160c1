// The token service's answer: the token and a lifetime that every clock of
// ours can hold, whatever "expires_in" and "issued_at" say.

#include <chrono>

#include "cncf/registry/answers.h"
#include "fuzz/driver.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"{\"token\":",
          "\"access_token\":",
          "\"expires_in\":",
          "\"issued_at\":",
          "9223372036854775807",
          "-9223372036854775808",
          "1e308",
          "\"0001-01-01T00:00:00Z\"",
          "\"9999-12-31T23:59:59.999999999+23:59\"",
          "\"2027-01-02T10:00:00Z\""};
}

void FuzzOne(std::string_view input) {
  static const util::TimePoint asked =
      std::chrono::system_clock::time_point(std::chrono::seconds(1798884000));
  auto answer = cncf::registry::ParseTokenAnswer(input, asked);
  if (!answer.ok()) return;
  if (answer->Token.empty()) Fail("an answer without a token was taken");
  if (answer->Lifetime <= std::chrono::seconds(0) || answer->Lifetime > std::chrono::hours(24))
    Fail("a token lifetime outside (0, 24h]");
  // The cache adds it to the steady clock: it must not overflow there.
  auto until = std::chrono::steady_clock::now() + answer->Lifetime;
  if (until < std::chrono::steady_clock::now()) Fail("a lifetime that wraps the clock");
}

}  // namespace tarvex::fuzz
