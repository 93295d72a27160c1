// The streaming list reader of the backup client: a list body fed whole,
// a byte at a time and in pieces of random sizes must give the same verdict
// and the same objects, however the bytes arrive. (The parser may name a
// broken escape differently by where a piece ends, so the error texts are
// not compared.)

#include <cstdint>

#include "backup/list_reader.h"
#include "fuzz/driver.h"

namespace tarvex::fuzz {
namespace {

struct Verdict {
  bool ok = false;
  std::vector<backup::listedObject> objects;
};

// Feeds the body in pieces whose sizes next() chooses.
template <class Sizes>
Verdict read(std::string_view body, Sizes next) {
  backup::listReader reader;
  for (size_t at = 0; at < body.size();) {
    size_t n = std::min(next(), body.size() - at);
    // A refused piece ends the body, as it ends the request.
    if (!reader.Feed(body.substr(at, n))) break;
    at += n;
  }
  auto got = reader.Finish();
  Verdict v;
  v.ok = got.ok();
  if (got.ok()) v.objects = std::move(*got);
  return v;
}

bool same(const backup::listedObject& a, const backup::listedObject& b) {
  return a.name == b.name && a.creationTimestamp == b.creationTimestamp && a.phase == b.phase &&
         a.startTimestamp == b.startTimestamp && a.expiration == b.expiration &&
         a.completionTimestamp == b.completionTimestamp;
}

void expectSame(const Verdict& whole, const Verdict& pieces, const char* how) {
  if (whole.ok != pieces.ok) Fail(std::string("verdict differs when fed ") + how);
  if (whole.objects.size() != pieces.objects.size())
    Fail(std::string("object count differs when fed ") + how);
  for (size_t i = 0; i < whole.objects.size(); ++i) {
    if (!same(whole.objects[i], pieces.objects[i])) Fail(std::string("an object differs when fed ") + how);
  }
}

}  // namespace

std::vector<std::string> Dictionary() {
  return {"\"items\":[",
          "\"metadata\":{",
          "\"status\":{",
          "\"name\":\"b1\"",
          "\"phase\":\"Completed\"",
          "\"kind\":\"BackupList\"",
          "\"creationTimestamp\":\"2026-12-31T01:00:00Z\"",
          "{}]",
          "\"\\u00e9\"",
          "/* c */"};
}

void FuzzOne(std::string_view input) {
  const Verdict whole = read(input, [&] { return input.size() + 1; });
  expectSame(whole, read(input, [] { return size_t(1); }), "a byte at a time");
  // Piece sizes from the input itself, so that a saved input replays alike.
  uint64_t state = 0x9e3779b97f4a7c15ULL;
  for (unsigned char c : input) state = (state ^ c) * 0x100000001b3ULL;
  for (int round = 0; round < 3; ++round) {
    auto next = [&state, round] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      uint64_t bound = round == 0 ? 4 : round == 1 ? 64 : 4096;
      return static_cast<size_t>((state >> 33) % bound) + 1;
    };
    expectSame(whole, read(input, next), "in pieces of random sizes");
  }
}

}  // namespace tarvex::fuzz
