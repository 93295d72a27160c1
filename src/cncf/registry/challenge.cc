#include "cncf/registry/challenge.h"

#include <cctype>

namespace tarvex::cncf::registry {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isToken(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void skipBlanks(std::string_view s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

}  // namespace

std::string Challenge::Param(const std::string& key) const {
  auto it = Params.find(key);
  return it == Params.end() ? "" : it->second;
}

Challenge ParseChallenge(std::string_view s) {
  Challenge c;
  size_t i = 0;
  skipBlanks(s, i);
  size_t start = i;
  while (i < s.size() && isToken(s[i])) ++i;
  c.Scheme = lower(s.substr(start, i - start));
  while (i < s.size()) {
    skipBlanks(s, i);
    while (i < s.size() && (s[i] == ',' || s[i] == ' ')) ++i;
    size_t key_start = i;
    while (i < s.size() && isToken(s[i])) ++i;
    std::string key = lower(s.substr(key_start, i - key_start));
    skipBlanks(s, i);
    // A bare word after the pairs starts the next challenge: the first one
    // is all we answer.
    if (key.empty() || i >= s.size() || s[i] != '=') break;
    ++i;
    skipBlanks(s, i);
    std::string value;
    if (i < s.size() && s[i] == '"') {
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        value.push_back(s[i]);
      }
      if (i < s.size()) ++i;
    } else {
      size_t v = i;
      while (i < s.size() && s[i] != ',' && s[i] != ' ') ++i;
      value = std::string(s.substr(v, i - v));
    }
    c.Params[key] = value;
  }
  return c;
}

}  // namespace tarvex::cncf::registry
