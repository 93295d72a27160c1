#include "cncf/registry/token_cache.h"

#include <algorithm>

namespace tarvex::cncf::registry {
namespace {

struct scopeParts {
  std::string resource;  // "type:name"
  std::vector<std::string> actions;
};

scopeParts splitScope(const std::string& scope) {
  scopeParts parts;
  size_t last = scope.rfind(':');
  if (last == std::string::npos) {
    parts.resource = scope;
    return parts;
  }
  parts.resource = scope.substr(0, last);
  std::string actions = scope.substr(last + 1);
  size_t start = 0;
  while (start <= actions.size()) {
    size_t comma = actions.find(',', start);
    if (comma == std::string::npos) comma = actions.size();
    if (comma > start) parts.actions.push_back(actions.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

}  // namespace

bool ScopeCovers(const std::string& granted, const std::string& wanted) {
  if (granted == wanted) return true;
  scopeParts g = splitScope(granted), w = splitScope(wanted);
  if (g.resource != w.resource) return false;
  if (std::find(g.actions.begin(), g.actions.end(), "*") != g.actions.end()) return true;
  return std::all_of(w.actions.begin(), w.actions.end(), [&](const std::string& a) {
    return std::find(g.actions.begin(), g.actions.end(), a) != g.actions.end();
  });
}

std::optional<std::string> TokenCache::Find(const std::string& service, const std::string& scope,
                                            TimePoint now) const {
  std::lock_guard<std::mutex> lock(mu_);
  return findLocked(service, scope, now);
}

std::optional<std::string> TokenCache::findLocked(const std::string& service, const std::string& scope,
                                                  TimePoint now) const {
  for (const auto& e : entries_) {
    if (e.service == service && now < e.usable_until && ScopeCovers(e.scope, scope)) return e.token;
  }
  return std::nullopt;
}

void TokenCache::Put(const std::string& service, const std::string& scope, std::string token,
                     TimePoint obtained, std::chrono::seconds lifetime) {
  // Stop using a token a little before the service's end of it, so that a
  // request sent in its last moments does not arrive with a dead token.
  auto margin = std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(5), lifetime / 2);
  std::lock_guard<std::mutex> lock(mu_);
  dropLocked(service, scope);
  std::erase_if(entries_, [&](const entry& e) { return e.usable_until <= obtained; });
  entries_.push_back({service, scope, std::move(token), obtained + lifetime - margin});
}

void TokenCache::Drop(const std::string& service, const std::string& scope) {
  std::lock_guard<std::mutex> lock(mu_);
  dropLocked(service, scope);
}

void TokenCache::dropLocked(const std::string& service, const std::string& scope) {
  std::erase_if(entries_,
                [&](const entry& e) { return e.service == service && ScopeCovers(e.scope, scope); });
}

util::Result<std::string> TokenCache::FindOrFetch(const std::string& service, const std::string& scope,
                                                  const std::function<TimePoint()>& now,
                                                  const std::function<util::Result<std::string>()>& fetch) {
  std::unique_lock<std::mutex> lock(mu_);
  auto servedByFetch = [&] {
    return std::any_of(fetching_.begin(), fetching_.end(), [&](const fetching& f) {
      return f.service == service && ScopeCovers(f.scope, scope);
    });
  };
  for (;;) {
    if (auto cached = findLocked(service, scope, now())) return *cached;
    if (!servedByFetch()) break;
    // A failed exchange leaves nothing to find: the next waiter asks itself.
    fetched_.wait(lock);
  }
  fetching_.push_back({service, scope});
  lock.unlock();
  auto token = fetch();
  lock.lock();
  auto mine = std::find_if(fetching_.begin(), fetching_.end(),
                           [&](const fetching& f) { return f.service == service && f.scope == scope; });
  if (mine != fetching_.end()) fetching_.erase(mine);
  fetched_.notify_all();
  return token;
}

}  // namespace tarvex::cncf::registry
