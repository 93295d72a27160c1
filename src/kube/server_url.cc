#include "kube/server_url.h"

#include <cctype>
#include <optional>

namespace tarvex::kube {
namespace {

// A URL split as Go's url.Parse splits it, enough for the decisions here.
struct SplitURL {
  std::string scheme;  // lower case
  std::string authority;
  std::string path;
  bool opaque = false;  // "scheme:rest" without "//"
};

// The scheme of text ("" when it has none), as Go's getScheme reads it.
std::optional<std::string> Scheme(const std::string& text, size_t* rest) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (std::isalpha(static_cast<unsigned char>(c))) continue;
    if (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) continue;
    if (c == ':') {
      if (i == 0) return std::nullopt;  // "missing protocol scheme"
      std::string s = text.substr(0, i);
      for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      *rest = i + 1;
      return s;
    }
    break;
  }
  *rest = 0;
  return std::string();
}

// Go's url.Parse (request = false: the fragment and query are split off) or
// url.ParseRequestURI (request = true: only the query is, '#' stays in the
// path). nullopt where Go returns an error.
std::optional<SplitURL> Split(const std::string& text, bool request) {
  std::string rest = text;
  if (!request) rest = rest.substr(0, rest.find('#'));
  size_t at = 0;
  auto scheme = Scheme(rest, &at);
  if (!scheme) return std::nullopt;
  SplitURL u;
  u.scheme = *scheme;
  rest = rest.substr(at);
  rest = rest.substr(0, rest.find('?'));
  if (rest.rfind("//", 0) != 0) {
    if (!u.scheme.empty() && (rest.empty() || rest[0] != '/')) {
      if (request) return std::nullopt;
      u.opaque = true;
      return u;
    }
    if (request && (rest.empty() || rest[0] != '/')) return std::nullopt;
    // Without a scheme, a colon in the first segment is refused.
    size_t slash = rest.find('/');
    if (u.scheme.empty() && rest.substr(0, slash).find(':') != std::string::npos) return std::nullopt;
    u.path = rest;
    return u;
  }
  rest = rest.substr(2);
  size_t slash = rest.find('/');
  u.authority = rest.substr(0, slash);
  u.path = slash == std::string::npos ? "" : rest.substr(slash);
  return u;
}

std::string EscapeHash(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '#') {
      out += "%23";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string CleanServerURL(const std::string& server) {
  auto u = Split(server, true);
  if (!u || u->opaque || u->path.size() <= 1) return server;
  std::string out = u->scheme.empty() ? "" : u->scheme + ":";
  if (!u->authority.empty() || !u->scheme.empty()) out += "//" + u->authority;
  return out + EscapeHash(u->path);
}

bool IsTransportTLS(const std::string& server) {
  auto u = Split(server, false);
  return u && u->scheme == "https" && !u->authority.empty();
}

util::Result<std::string> RequestBaseURL(const std::string& server) {
  if (server.empty()) return util::Error::New("host must be a URL or a host:port pair");
  auto u = Split(server, false);
  if (!u || u->scheme.empty() || u->authority.empty()) {
    u = Split("http://" + server, false);
    if (!u) return util::Errorf("parse {:?}: invalid URL", "http://" + server);
    if (!u->path.empty() && u->path != "/")
      return util::Errorf("host must be a URL or a host:port pair: {:?}", server);
  }
  std::string path = u->path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  return u->scheme + "://" + u->authority + path;
}

}  // namespace tarvex::kube
