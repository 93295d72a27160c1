#include "cncf/registry/fan_out.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvex::cncf::registry {

void FanOut(size_t n, size_t bound, const std::function<bool(size_t)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  auto worker = [&] {
    while (!stop.load()) {
      size_t i = next.fetch_add(1);
      if (i >= n) return;
      if (!work(i)) stop.store(true);
    }
  };
  size_t helpers = std::min(n, bound) > 0 ? std::min(n, bound) - 1 : 0;
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (size_t t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      // No more threads to be had: those started, and this one, do the rest.
      break;
    }
  }
  worker();
  for (auto& t : threads) t.join();
}

}  // namespace tarvex::cncf::registry
