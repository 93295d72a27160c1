#pragma once

// Bearer tokens of one client, kept while their scope and lifetime allow so
// that paging through a repository or deleting several of its tags asks
// the token service once.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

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

 private:
  struct entry {
    std::string service;
    std::string scope;
    std::string token;
    TimePoint usable_until;
  };
  std::vector<entry> entries_;
};

// Whether a token for `granted` ("type:name:actions") also allows `wanted`.
bool ScopeCovers(const std::string& granted, const std::string& wanted);

}  // namespace tarvex::cncf::registry
