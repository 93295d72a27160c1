#include "transport/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tarvex::transport {
namespace {

std::string Member(const std::string& text) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Concatenated gzip files are one stream (as zcat and Go's reader take
// them), wherever the pieces are cut; a stream that stops inside a member is
// not finished, and bytes after a member that begin no member are refused.
TEST(GzipReaderTest, InflatesEveryMemberWhereverThePiecesAreCut) {
  const std::string big(70000, 'b');
  const std::string body = Member("one\n") + Member("") + Member(big) + Member("three\n");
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
  const std::string second = Member("two\n");
  ASSERT_TRUE(cut.Feed(Member("one\n") + second.substr(0, second.size() / 2), &out).ok());
  EXPECT_FALSE(cut.Finished());

  GzipReader trailing;
  auto refused = trailing.Feed(Member("one\n") + "not gzip", &out);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Message(), "gzip: invalid header");
}

}  // namespace
}  // namespace tarvex::transport
