#include "transport/url.h"

#include <arpa/inet.h>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace tarvex::transport {

std::string ParsedURL::HostPort() const {
  if (Host.find(':') != std::string::npos) return "[" + Host + "]:" + Port;
  return Host + ":" + Port;
}

bool IsIPAddress(const std::string& host) {
  unsigned char buf[sizeof(struct in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

std::string RedactedURL(const std::string& url) {
  size_t sep = url.find("://");
  size_t begin = sep == std::string::npos ? 0 : sep + 3;
  size_t end = url.find_first_of("/?#", begin);
  if (end == std::string::npos) end = url.size();
  size_t at = url.rfind('@', end);
  if (at == std::string::npos || at < begin) return url;
  size_t colon = url.find(':', begin);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "xxxxx" + url.substr(at);
}

util::Result<ParsedURL> ParseURL(const std::string& url) {
  std::string text = url;
  if (text.find("://") == std::string::npos) text = "http://" + text;
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return util::Errorf("parse {:?}: invalid URL", RedactedURL(url));
  const boost::urls::url_view& u = *parsed;
  ParsedURL out;
  out.Scheme = std::string(u.scheme());
  for (auto& c : out.Scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (out.Scheme != "http" && out.Scheme != "https" && out.Scheme != "ws" && out.Scheme != "wss") {
    return util::Errorf("unsupported protocol scheme {:?}", out.Scheme);
  }
  out.Host = u.encoded_host().decode();
  if (u.host_type() == boost::urls::host_type::ipv6)
    out.Host = std::string(u.host_ipv6_address().to_string());
  if (out.Host.empty()) return util::Errorf("parse {:?}: missing host", RedactedURL(url));
  out.Port = std::string(u.port());
  if (out.Port.empty()) out.Port = out.TLS() ? "443" : "80";
  out.Target = std::string(u.encoded_path());
  if (out.Target.empty()) out.Target = "/";
  if (u.has_query()) out.Target += "?" + std::string(u.encoded_query());
  if (u.has_userinfo()) {
    out.HasUserInfo = true;
    out.User = u.user();
    if (u.has_password()) out.Password = u.password();
    out.UserInfo = u.has_password() ? out.User + ":" + out.Password : out.User;
  }
  return out;
}

}  // namespace tarvex::transport
