#pragma once

// A response body that one thread writes while another sends it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tarvex::kubeserver {

// A large list goes out while it is still being encoded, as the API
// server's streaming list encoder sends it: a client reads the first objects
// while the server writes the rest, and compressing what is written runs
// beside the encoding instead of after it.
class BodyStream {
 public:
  // Runs produce on a thread of its own; what it writes is read with Next.
  static std::shared_ptr<BodyStream> Start(std::function<void(BodyStream&)> produce);
  // Waits for the producer, which always runs to its end.
  ~BodyStream();
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;

  // Producer side: adds a piece of the body.
  void Write(std::string piece);
  // Consumer side: the next piece, waiting for it; false once the producer
  // has ended and every piece was read.
  bool Next(std::string* piece);

 private:
  BodyStream() = default;
  void Close();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> pieces_;
  bool closed_ = false;
  std::thread producer_;
};

}  // namespace tarvex::kubeserver
