#include "transport/gzip.h"

#include <zlib.h>

#include <cstring>

namespace tarvex::transport {

struct GzipReader::State {
  z_stream zs{};
  bool ok = false;
  bool done = false;
};

GzipReader::GzipReader() : state_(std::make_unique<State>()) {
  std::memset(&state_->zs, 0, sizeof(state_->zs));
  // 16 + MAX_WBITS: gzip framing, not raw zlib.
  state_->ok = inflateInit2(&state_->zs, 16 + MAX_WBITS) == Z_OK;
}

GzipReader::~GzipReader() {
  if (state_->ok) inflateEnd(&state_->zs);
}

util::Status GzipReader::Feed(std::string_view in, std::string* out) {
  if (!state_->ok) return util::Error::New("gzip: cannot initialise decompressor");
  z_stream& zs = state_->zs;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  char buf[16384];
  for (;;) {
    if (state_->done) {
      if (zs.avail_in == 0) break;
      // Another member follows: concatenated gzip files (appended uploads,
      // a log written in parts) are one stream, as zcat and Go's reader
      // take them.
      if (inflateReset(&zs) != Z_OK) return util::Error::New("gzip: invalid header");
      state_->done = false;
    }
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof(buf);
    int rc = inflate(&zs, Z_NO_FLUSH);
    out->append(buf, sizeof(buf) - zs.avail_out);
    if (rc == Z_STREAM_END) {
      state_->done = true;
    } else if (rc == Z_BUF_ERROR) {
      break;  // no progress without more input
    } else if (rc != Z_OK) {
      return util::Error::New("gzip: invalid header");
    } else if (zs.avail_in == 0 && zs.avail_out != 0) {
      break;  // everything given is inflated; zlib holds nothing back
    }
  }
  return util::Ok();
}

bool GzipReader::Finished() const { return state_->done; }

util::Result<std::string> Gunzip(std::string_view data) {
  GzipReader reader;
  std::string out;
  TARVEX_RETURN_IF_ERROR(reader.Feed(data, &out));
  return out;
}

}  // namespace tarvex::transport
