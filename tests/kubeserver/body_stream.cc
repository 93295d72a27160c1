#include "kubeserver/body_stream.h"

namespace tarvex::kubeserver {

std::shared_ptr<BodyStream> BodyStream::Start(std::function<void(BodyStream&)> produce) {
  std::shared_ptr<BodyStream> stream(new BodyStream());
  // The thread holds no reference: the last owner's destructor joins it, so
  // the stream outlives it.
  stream->producer_ = std::thread([raw = stream.get(), produce = std::move(produce)] {
    produce(*raw);
    raw->Close();
  });
  return stream;
}

BodyStream::~BodyStream() {
  if (producer_.joinable()) producer_.join();
}

void BodyStream::Write(std::string piece) {
  if (piece.empty()) return;
  {
    std::lock_guard lock(mu_);
    pieces_.push_back(std::move(piece));
  }
  cv_.notify_one();
}

void BodyStream::Close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  cv_.notify_one();
}

bool BodyStream::Next(std::string* piece) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return closed_ || !pieces_.empty(); });
  if (pieces_.empty()) return false;
  *piece = std::move(pieces_.front());
  pieces_.pop_front();
  return true;
}

}  // namespace tarvex::kubeserver
