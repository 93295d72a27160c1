#include "transport/host_lookup.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "resolver/lookup.h"
#include "transport/url.h"

namespace tarvex::transport {
namespace {

std::mutex g_resolver_mu;
HostResolver g_resolver;

util::Result<std::vector<std::string>> SystemLookup(const std::string& host) {
  return resolver::LookupHost(host);
}

// What the lookup thread and its caller share; whichever leaves last frees it.
struct Pending {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<util::Result<std::vector<std::string>>> answer;
};

}  // namespace

void SetHostResolverForTesting(HostResolver resolver) {
  std::lock_guard<std::mutex> lock(g_resolver_mu);
  g_resolver = std::move(resolver);
}

util::Result<std::vector<std::string>> LookupHost(const std::string& host, std::chrono::milliseconds bound) {
  if (IsIPAddress(host)) return std::vector<std::string>{host};
  HostResolver resolver;
  {
    std::lock_guard<std::mutex> lock(g_resolver_mu);
    resolver = g_resolver;
  }
  if (!resolver) resolver = SystemLookup;
  auto pending = std::make_shared<Pending>();
  std::thread([pending, resolver, host] {
    auto answer = resolver(host);
    std::lock_guard<std::mutex> lock(pending->mu);
    pending->answer = std::move(answer);
    pending->cv.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(pending->mu);
  auto done = [&] { return pending->answer.has_value(); };
  if (bound.count() > 0) {
    if (!pending->cv.wait_for(lock, bound, done)) return util::Errorf("lookup {}: i/o timeout", host);
  } else {
    pending->cv.wait(lock, done);
  }
  return std::move(*pending->answer);
}

}  // namespace tarvex::transport
