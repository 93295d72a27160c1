#pragma once

// A queue without buffer between one sending and one receiving thread: a
// sender waits until the receiver has taken its value. The sender closes it
// to say that nothing more will come; the receiver shuts it down when it
// stops listening, which releases a sender still waiting. Wake makes the
// receiver look up from its wait for another reason (an interrupt, a failure
// to report) without a value. At most one value is ever held, so a sender
// faster than the receiver waits instead of piling values up.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "util/clock.h"

namespace tarvex::backup {

template <class T>
class HandoffQueue {
 public:
  enum class Received { kValue, kClosed, kTimeout, kWoken };

  // Waits until the receiver took value; false when the queue was shut down
  // first (value then went nowhere).
  bool Send(T value) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return !slot_ || shut_down_; });
    if (shut_down_) return false;
    slot_ = std::move(value);
    ++sent_;
    cv_.notify_all();
    const uint64_t mine = sent_;
    cv_.wait(lock, [&] { return taken_ >= mine || shut_down_; });
    return taken_ >= mine;
  }

  // Nothing more will be sent; the receiver sees kClosed once it has taken
  // what is waiting.
  void Close() {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }

  // Takes the next value, waiting until the deadline of clock.
  Received Receive(T* out, util::Clock::TimePoint deadline, util::Clock& clock) {
    std::unique_lock<std::mutex> lock(mu_);
    clock.WaitUntil(lock, cv_, deadline,
                    [this] { return slot_.has_value() || closed_ || shut_down_ || woken_; });
    if (woken_) {
      woken_ = false;
      return Received::kWoken;
    }
    if (slot_) {
      *out = std::move(*slot_);
      slot_.reset();
      ++taken_;
      cv_.notify_all();
      return Received::kValue;
    }
    if (closed_ || shut_down_) return Received::kClosed;
    return Received::kTimeout;
  }

  // The receiver's current or next Receive returns kWoken (once, however
  // often it is woken meanwhile).
  void Wake() {
    std::lock_guard<std::mutex> lock(mu_);
    woken_ = true;
    cv_.notify_all();
  }

  // The receiver is gone: every waiting and later Send returns false.
  void ShutDown() {
    std::lock_guard<std::mutex> lock(mu_);
    shut_down_ = true;
    slot_.reset();
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<T> slot_;
  uint64_t sent_ = 0;
  uint64_t taken_ = 0;
  bool closed_ = false;
  bool shut_down_ = false;
  bool woken_ = false;
};

}  // namespace tarvex::backup
