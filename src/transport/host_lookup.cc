#include "transport/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "transport/url.h"

namespace tarvex::transport {
namespace {

std::mutex g_resolver_mu;
HostResolver g_resolver;

util::Result<std::vector<std::string>> SystemLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &res);
  if (rc != 0) {
    if (rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_AGAIN || rc == EAI_FAIL) {
      return util::Errorf("lookup {}: no such host", host);
    }
    return util::Errorf("lookup {}: {}", host, gai_strerror(rc));
  }
  std::vector<std::string> out;
  for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (p->ai_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr, buf, sizeof(buf));
    } else if (p->ai_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr, buf, sizeof(buf));
    } else {
      continue;
    }
    std::string addr = buf;
    bool seen = false;
    for (const auto& a : out) seen = seen || a == addr;
    if (!seen) out.push_back(std::move(addr));
  }
  ::freeaddrinfo(res);
  if (out.empty()) return util::Errorf("lookup {}: no such host", host);
  return out;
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
