#include "cmd/sso/rand_secret.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tarvex::cmd::sso {
namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kSecretLength = 24;
// The largest multiple of 62 that a byte can hold: 4 * 62.
constexpr unsigned kAcceptBelow = 248;

class OSRandomSource : public RandomSource {
 public:
  util::Status Fill(std::span<uint8_t> out) override {
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return util::Errorf("getrandom: {}", std::strerror(errno));
      }
      done += static_cast<size_t>(n);
    }
    return util::Ok();
  }
};

}  // namespace

std::shared_ptr<RandomSource> NewOSRandomSource() { return std::make_shared<OSRandomSource>(); }

util::Result<std::string> newRandSecret(RandomSource& random) {
  static_assert(kAlphabet.size() == 62);
  std::string secret;
  secret.reserve(kSecretLength);
  std::array<uint8_t, 32> buf{};
  while (secret.size() < kSecretLength) {
    auto status = random.Fill(buf);
    if (!status.ok()) return util::Wrapf(status.error(), "failed to generate a random integer: {}");
    for (uint8_t b : buf) {
      if (b >= kAcceptBelow) continue;
      secret += kAlphabet[b % kAlphabet.size()];
      if (secret.size() == kSecretLength) break;
    }
  }
  // The buffer held secret material.
  explicit_bzero(buf.data(), buf.size());
  return secret;
}

}  // namespace tarvex::cmd::sso
