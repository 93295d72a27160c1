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
  Drop(service, scope);
  std::erase_if(entries_, [&](const entry& e) { return e.usable_until <= obtained; });
  entries_.push_back({service, scope, std::move(token), obtained + lifetime - margin});
}

void TokenCache::Drop(const std::string& service, const std::string& scope) {
  std::erase_if(entries_,
                [&](const entry& e) { return e.service == service && ScopeCovers(e.scope, scope); });
}

}  // namespace tarvex::cncf::registry
