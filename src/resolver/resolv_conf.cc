/*
 * Reads resolver settings from text and works out from them which absolute names to query for a
 * host. Parsing goes line by line into a Config that starts at its defaults, so a setting no line
 * touches keeps its default. Loading adds the one thing that depends on the machine, a search list
 * taken from its host name. The search names are stored with a final dot, which lets the candidate
 * names be built by plain joining.
 */
#include "resolver/resolv_conf.h"

#include <unistd.h>

#include <algorithm>

#include "resolver/config_text.h"
#include "resolver/dns_message.h"
#include "resolver/ip_address.h"
#include "util/read_file.h"

namespace tarvex::resolver {
namespace {

constexpr size_t kMaxServers = 3;

// The leading decimal digits of s as a number (0 without any), as Go's dtoi
// reads option values: "3x" is 3.
int LeadingNumber(std::string_view s) {
  constexpr int kBig = 0xFFFFFF;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // Stopping at the cap after each digit keeps n below 16777215 before the next multiplication,
    // so n cannot overflow an int.
    if (n >= kBig) return kBig;
  }
  return n;
}

std::string Rooted(std::string_view name) {
  std::string out(name);
  if (out.empty() || out.back() != '.') out.push_back('.');
  return out;
}

bool IsOnion(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  constexpr std::string_view kOnion = ".onion";
  return name.size() >= kOnion.size() && SameName(name.substr(name.size() - kOnion.size()), kOnion);
}

std::vector<std::string> HostnameSearch() {
  char buf[256] = {};
  if (gethostname(buf, sizeof(buf) - 1) != 0) return {};
  std::string_view host = buf;
  size_t dot = host.find('.');
  // "web1.corp.example" gives "corp.example."; a name without a dot, or with nothing after its
  // first dot, gives no domain.
  if (dot == std::string_view::npos || dot + 1 >= host.size()) return {};
  return {Rooted(host.substr(dot + 1))};
}

}  // namespace

Config ParseResolvConf(std::string_view text) {
  Config config;
  for (std::string_view line : Lines(text)) {
    if (!line.empty() && (line[0] == '#' || line[0] == ';')) continue;
    auto f = Fields(line, kResolvConfBlanks);
    if (f.empty()) continue;
    if (f[0] == "nameserver") {
      // Only accepted addresses use up a slot, so a line with a host name does not keep a later
      // literal out.
      if (f.size() > 1 && config.servers.size() < kMaxServers && ParseIp(f[1])) {
        config.servers.push_back(Server{std::string(f[1]), 53});
      }
    } else if (f[0] == "domain") {
      if (f.size() > 1) config.search = {Rooted(f[1])};
    } else if (f[0] == "search") {
      // A bare search line empties the list, while a bare domain line leaves it alone.
      config.search.clear();
      for (size_t i = 1; i < f.size(); ++i) {
        std::string name = Rooted(f[i]);
        // The root would only add a second dot to a name.
        if (name != ".") config.search.push_back(std::move(name));
      }
    } else if (f[0] == "options") {
      for (size_t i = 1; i < f.size(); ++i) {
        std::string_view s = f[i];
        if (s.starts_with("ndots:")) {
          config.ndots = std::clamp(LeadingNumber(s.substr(6)), 0, 15);
        } else if (s.starts_with("timeout:")) {
          config.timeout = std::chrono::seconds(std::max(LeadingNumber(s.substr(8)), 1));
        } else if (s.starts_with("attempts:")) {
          config.attempts = std::max(LeadingNumber(s.substr(9)), 1);
        } else if (s == "rotate") {
          config.rotate = true;
        } else if (s == "single-request" || s == "single-request-reopen") {
          config.single_request = true;
        } else if (s == "use-vc" || s == "usevc" || s == "tcp") {
          config.use_tcp = true;
        }
      }
    }
  }
  if (config.servers.empty()) config.servers = {Server{"127.0.0.1", 53}, Server{"::1", 53}};
  return config;
}

Config LoadResolvConf(const std::string& path) {
  auto text = util::ReadFile(path);
  Config config = ParseResolvConf(text.ok() ? *text : std::string());
  if (config.search.empty()) config.search = HostnameSearch();
  return config;
}

std::vector<std::string> CandidateNames(const std::string& host, const Config& config) {
  constexpr size_t kMaxName = 254;
  size_t l = host.size();
  bool rooted = l > 0 && host.back() == '.';
  // The 254 bytes include the final dot, so an unrooted name of 254 would become 255 with the dot
  // added below.
  if (l > kMaxName || (l == kMaxName && !rooted)) return {};
  if (rooted) {
    if (IsOnion(host)) return {};
    return {host};
  }
  bool has_ndots = std::count(host.begin(), host.end(), '.') >= config.ndots;
  std::string name = host + ".";
  std::vector<std::string> names;
  if (has_ndots && !IsOnion(name)) names.push_back(name);
  for (const auto& suffix : config.search) {
    std::string fqdn = name + suffix;
    // The joined name is tested, not the host: "hidden.onion" is dropped as is but stays as
    // "hidden.onion.corp.example.".
    if (!IsOnion(fqdn) && fqdn.size() <= kMaxName) names.push_back(std::move(fqdn));
  }
  if (!has_ndots && !IsOnion(name)) names.push_back(name);
  return names;
}

}  // namespace tarvex::resolver
