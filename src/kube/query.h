#pragma once

// Building request query strings as Go's url.Values.Encode does.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex::kube {

std::string QueryEscape(std::string_view text);

class Query {
 public:
  Query& Add(std::string key, std::string value) {
    pairs_.emplace_back(std::move(key), std::move(value));
    return *this;
  }
  // "" or "?k=v&k2=v2" in insertion order.
  std::string Encode() const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace tarvex::kube
