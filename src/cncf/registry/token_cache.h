#pragma once

// Bearer tokens of one client, kept while their scope and lifetime allow so
// that paging through a repository or deleting several of its tags asks
// the token service once. Safe to use from several threads: requests sent
// together for one scope share one token exchange.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::cncf::registry {

class TokenCache {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // A token for scope ("repository:app:pull") from the token service
  // `service` (realm and service name), still valid at now. A token given
  // for more actions on the same resource serves too.
  std::optional<std::string> Find(const std::string& service, const std::string& scope, TimePoint now) const;
  // Keeps a token that the service gave for scope, valid for lifetime from
  // obtained on.
  void Put(const std::string& service, const std::string& scope, std::string token, TimePoint obtained,
           std::chrono::seconds lifetime);
  // Forgets the tokens that would serve scope (the registry refused one).
  void Drop(const std::string& service, const std::string& scope);
  // Find at now(), else the answer of fetch (which Puts what it obtains).
  // While one thread fetches a token that would serve scope, the others
  // asking for it wait for that answer instead of asking the service too.
  util::Result<std::string> FindOrFetch(const std::string& service, const std::string& scope,
                                        const std::function<TimePoint()>& now,
                                        const std::function<util::Result<std::string>()>& fetch);

 private:
  std::optional<std::string> findLocked(const std::string& service, const std::string& scope,
                                        TimePoint now) const;
  void dropLocked(const std::string& service, const std::string& scope);

  struct entry {
    std::string service;
    std::string scope;
    std::string token;
    TimePoint usable_until;
  };
  struct fetching {
    std::string service;
    std::string scope;
  };
  mutable std::mutex mu_;
  std::condition_variable fetched_;
  std::vector<entry> entries_;
  std::vector<fetching> fetching_;
};

// Whether a token for `granted` ("type:name:actions") also allows `wanted`.
bool ScopeCovers(const std::string& granted, const std::string& wanted);

}  // namespace tarvex::cncf::registry
