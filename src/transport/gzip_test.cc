#include "transport/gzip.h"

#include <gtest/gtest.h>

#include "support/loopback_server.h"

namespace tarvex::transport {
namespace {

// Concatenated gzip files are one stream (as zcat and Go's reader take
// them), wherever the pieces are cut; a stream that stops inside a member is
// not finished, and bytes after a member that begin no member are refused.
TEST(GzipReaderTest, InflatesEveryMemberWhereverThePiecesAreCut) {
  const std::string big(70000, 'b');
  const std::string body = tarvex::testing::Gzip("one\n") + tarvex::testing::Gzip("") +
                           tarvex::testing::Gzip(big) + tarvex::testing::Gzip("three\n");
  for (size_t piece : {body.size(), size_t(1), size_t(7), size_t(4096)}) {
    GzipReader reader;
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece)
      ASSERT_TRUE(reader.Feed(std::string_view(body).substr(at, piece), &out).ok()) << piece;
    EXPECT_TRUE(reader.Finished()) << piece;
    EXPECT_EQ(out, "one\n" + big + "three\n") << piece;
  }

  GzipReader cut;
  std::string out;
  const std::string second = tarvex::testing::Gzip("two\n");
  ASSERT_TRUE(cut.Feed(tarvex::testing::Gzip("one\n") + second.substr(0, second.size() / 2), &out).ok());
  EXPECT_FALSE(cut.Finished());

  GzipReader trailing;
  auto refused = trailing.Feed(tarvex::testing::Gzip("one\n") + "not gzip", &out);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Message(), "gzip: invalid header");
}

}  // namespace
}  // namespace tarvex::transport
