#pragma once

// Whether a client sends two requests together: the server holds the
// first (`held`) until the second (`awaited`) has arrived, for at most ten
// seconds, so a client that waits for the first answer before sending the
// second is seen to (and takes those ten seconds once).

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "kubeserver/kube_server.h"

namespace tarvex::testing {

struct RequestKind {
  std::string resource;  // "backups"
  std::string verb;      // "get", "list", ...
};

class RequestOverlap {
 public:
  RequestOverlap(kubeserver::KubeServer& server, RequestKind held, RequestKind awaited)
      : server_(server), state_(std::make_shared<State>()) {
    // The server may still call a copy of the authorizer for a request in
    // flight after this object is gone: the state is shared with it.
    server_.SetAuthorizer([s = state_, held, awaited](const kubeserver::AccessRequest& r) {
      std::unique_lock<std::mutex> lock(s->mu);
      if (r.resource == awaited.resource && r.verb == awaited.verb) {
        s->arrived = true;
        s->cv.notify_all();
      }
      if (r.resource == held.resource && r.verb == held.verb)
        s->overlapped = s->cv.wait_for(lock, std::chrono::seconds(10), [&] { return s->arrived; });
      return true;
    });
  }
  ~RequestOverlap() { server_.SetAuthorizer(nullptr); }
  RequestOverlap(const RequestOverlap&) = delete;
  RequestOverlap& operator=(const RequestOverlap&) = delete;

  // True once the held request saw the awaited one arrive.
  bool Overlapped() {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->overlapped;
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool arrived = false;
    bool overlapped = false;
  };
  kubeserver::KubeServer& server_;
  std::shared_ptr<State> state_;
};

}  // namespace tarvex::testing
