#include "cncf/registry/reference.h"

#include <cctype>

#include "util/go_quote.h"

namespace tarvex::cncf::registry {
namespace {

bool isLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// One path component: [a-z0-9]+((\.|_|__|-+)[a-z0-9]+)*
bool validComponent(std::string_view c) {
  if (c.empty() || !isLowerAlnum(c.front()) || !isLowerAlnum(c.back())) return false;
  for (size_t i = 0; i < c.size();) {
    if (isLowerAlnum(c[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < c.size() && !isLowerAlnum(c[i])) ++i;
    std::string_view sep = c.substr(start, i - start);
    bool dashes = sep.find_first_not_of('-') == std::string_view::npos;
    if (sep != "." && sep != "_" && sep != "__" && !dashes) return false;
  }
  return true;
}

}  // namespace

bool ValidRepositoryName(std::string_view name) {
  if (name.empty() || name.size() > kMaxRepositoryName) return false;
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    if (!validComponent(name.substr(start, slash == std::string_view::npos ? slash : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool ValidTagName(std::string_view tag) {
  if (tag.empty() || tag.size() > 128) return false;
  // ASCII only, whatever the locale.
  auto word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  if (!word(tag.front())) return false;
  for (char c : tag)
    if (!word(c) && c != '.' && c != '-') return false;
  return true;
}

namespace {

bool validDigest(std::string_view digest) {
  size_t colon = digest.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view algo = digest.substr(0, colon), hex = digest.substr(colon + 1);
  size_t want = algo == "sha256" ? 64 : algo == "sha384" ? 96 : algo == "sha512" ? 128 : 0;
  if (want == 0 || hex.size() != want) return false;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool validPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  int n = std::stoi(std::string(port));
  return n > 0 && n <= 65535;
}

bool validHostName(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// The registry part and the rest of "registry/rest".
util::Result<std::pair<RegistryRef, std::string>> splitRegistry(const std::string& text) {
  size_t slash = text.find('/');
  if (slash == std::string::npos)
    return util::Errorf("reference {} names no repository", util::GoQuote(text));
  TARVEX_ASSIGN_OR_RETURN(auto reg, ParseRegistry(text.substr(0, slash)));
  return std::make_pair(reg, text.substr(slash + 1));
}

util::Result<RepositoryRef> repository(RegistryRef reg, const std::string& name, const std::string& text) {
  if (!ValidRepositoryName(name)) {
    return util::Errorf(
        "repository name {} of reference {} must be lower-case letters and digits in parts joined by "
        "\"/\", \".\", \"_\" or \"-\"",
        util::GoQuote(name), util::GoQuote(text));
  }
  return RepositoryRef{std::move(reg), name};
}

}  // namespace

util::Result<RegistryRef> ParseRegistry(const std::string& text) {
  auto invalid = [&] {
    return util::Errorf("registry {} is not a host with an optional port", util::GoQuote(text));
  };
  RegistryRef ref;
  ref.HostPort = text;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return invalid();
    ref.Host = text.substr(1, close - 1);
    std::string_view rest = std::string_view(text).substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return invalid();
      port = rest.substr(1);
      if (!validPort(port)) return invalid();
    }
    if (ref.Host.empty() || ref.Host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
      return invalid();
    return ref;
  }
  size_t colon = text.find(':');
  ref.Host = text.substr(0, colon);
  if (colon != std::string::npos) {
    port = std::string_view(text).substr(colon + 1);
    if (!validPort(port)) return invalid();
  }
  if (!validHostName(ref.Host)) return invalid();
  return ref;
}

util::Result<RepositoryRef> ParseRepository(const std::string& text) {
  TARVEX_ASSIGN_OR_RETURN(auto split, splitRegistry(text));
  return repository(split.first, split.second, text);
}

util::Result<TagRef> ParseTag(const std::string& text) {
  TARVEX_ASSIGN_OR_RETURN(auto split, splitRegistry(text));
  const std::string& rest = split.second;
  size_t colon = rest.rfind(':');
  if (colon == std::string::npos || rest.find('/', colon) != std::string::npos)
    return util::Errorf("reference {} has no tag", util::GoQuote(text));
  TARVEX_ASSIGN_OR_RETURN(auto repo, repository(split.first, rest.substr(0, colon), text));
  std::string tag = rest.substr(colon + 1);
  if (!ValidTagName(tag)) {
    return util::Errorf("tag {} of reference {} must be up to 128 letters, digits, \"_\", \".\" and \"-\"",
                        util::GoQuote(tag), util::GoQuote(text));
  }
  return TagRef{repo, tag};
}

util::Result<DigestRef> ParseDigest(const std::string& text) {
  size_t at = text.find('@');
  if (at == std::string::npos || text.find('@', at + 1) != std::string::npos)
    return util::Errorf("reference {} must hold exactly one \"@\" before its digest", util::GoQuote(text));
  TARVEX_ASSIGN_OR_RETURN(auto split, splitRegistry(text.substr(0, at)));
  std::string name = split.second;
  size_t colon = name.rfind(':');
  if (colon != std::string::npos && name.find('/', colon) == std::string::npos) name.resize(colon);
  TARVEX_ASSIGN_OR_RETURN(auto repo, repository(split.first, name, text));
  std::string digest = text.substr(at + 1);
  if (!validDigest(digest))
    return util::Errorf("digest {} of reference {} is not an algorithm and its hex value",
                        util::GoQuote(digest), util::GoQuote(text));
  return DigestRef{repo, digest};
}

}  // namespace tarvex::cncf::registry
