#include "resolver/lookup.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "resolver/address_order.h"
#include "resolver/dns_message.h"
#include "resolver/exchange.h"
#include "resolver/ip_address.h"

namespace tarvex::resolver {
namespace {

// What a failed lookup reports; the names tried are never part of it.
enum class Failure { kNoSuchHost, kTimeout, kMisbehaving };

util::Error ErrorFor(Failure failure, const std::string& host) {
  switch (failure) {
    case Failure::kTimeout:
      return util::Errorf("lookup {}: i/o timeout", host);
    case Failure::kMisbehaving:
      return util::Errorf("lookup {}: server misbehaving", host);
    case Failure::kNoSuchHost:
      break;
  }
  return util::Errorf("lookup {}: no such host", host);
}

// Where "rotate" starts the next name's servers; shared by every lookup of
// the process, as libc's and Go's are.
std::atomic<uint32_t> g_server_offset{0};

bool IsLocalhost(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  constexpr std::string_view kLocal = "localhost";
  constexpr std::string_view kSub = ".localhost";
  if (SameName(name, kLocal)) return true;
  return name.size() > kSub.size() && SameName(name.substr(name.size() - kSub.size()), kSub);
}

// The addresses of type that answer names name, in answer order: records of
// the name itself or of a name its CNAME chain in the same answer leads to.
std::vector<std::string> AddressesFor(const std::string& name, uint16_t type, const Message& answer) {
  std::vector<std::string> chain = {name};
  // Each step adds one name, and a name seen before ends the chain (a
  // loop). Real chains are a few names long; the cap keeps an answer of
  // thousands of CNAMEs from costing their square.
  constexpr size_t kMaxChain = 16;
  for (size_t step = 0; step < std::min(answer.answers.size(), kMaxChain); ++step) {
    const Record* next = nullptr;
    for (const auto& r : answer.answers) {
      if (r.type == kTypeCNAME && r.rclass == kClassINET && SameName(r.name, chain.back())) next = &r;
    }
    if (next == nullptr) break;
    bool seen = std::any_of(chain.begin(), chain.end(),
                            [&](const std::string& n) { return SameName(n, next->data); });
    if (seen) break;
    chain.push_back(next->data);
  }
  std::vector<std::string> out;
  for (const auto& r : answer.answers) {
    if (r.type != type || r.rclass != kClassINET) continue;
    if (std::any_of(chain.begin(), chain.end(), [&](const std::string& n) { return SameName(n, r.name); })) {
      out.push_back(r.data);
    }
  }
  return out;
}

// One question's state while its name is asked of the servers in turn.
struct Asked {
  explicit Asked(uint16_t t) : type(t) {}
  uint16_t type;
  bool done = false;
  std::optional<Failure> failure;
  std::vector<std::string> addresses;
};

// Judges a reply for question: done (addresses or no such name) or a
// failure that sends the question to the next server.
void Judge(const Reply& reply, const std::string& name, Asked& asked) {
  if (reply.status == Reply::kTimedOut) {
    asked.failure = Failure::kTimeout;
    return;
  }
  if (reply.status == Reply::kFailed) {
    asked.failure = Failure::kMisbehaving;
    return;
  }
  const Message& m = reply.message;
  if (m.header.rcode == kRcodeNameError) {
    // The name does not exist: another server would say the same.
    asked.done = true;
    asked.failure = Failure::kNoSuchHost;
    return;
  }
  // SERVFAIL, REFUSED and the rest, an answer still truncated over TCP, one
  // whose records cannot be read, and a lame referral (neither authoritative
  // nor recursive, nothing in it) are the server's trouble.
  bool lame = m.header.rcode == kRcodeSuccess && !m.header.authoritative && !m.header.recursion_available &&
              m.answers.empty() && !m.has_additional;
  if (m.header.rcode != kRcodeSuccess || m.header.truncated || m.malformed || lame) {
    asked.failure = Failure::kMisbehaving;
    return;
  }
  asked.done = true;
  asked.addresses = AddressesFor(name, asked.type, m);
  asked.failure = asked.addresses.empty() ? std::optional(Failure::kNoSuchHost) : std::nullopt;
}

// Asks every server in turn, attempts times over, until each question is
// done.
void AskName(const std::string& name, const Config& config, std::vector<Asked>& questions) {
  size_t servers = config.servers.size();
  if (servers == 0) return;
  uint32_t offset = config.rotate ? g_server_offset.fetch_add(1) : 0;
  for (int attempt = 0; attempt < config.attempts; ++attempt) {
    for (size_t j = 0; j < servers; ++j) {
      const Server& server = config.servers[(offset + j) % servers];
      std::vector<Query> queries;
      std::vector<Asked*> pending;
      for (auto& q : questions) {
        if (q.done) continue;
        Query query{NewQueryId(), Question{name, q.type, kClassINET}, {}};
        auto wire = BuildQuery(query.id, query.question);
        if (!wire.ok()) {
          q.done = true;
          q.failure = Failure::kNoSuchHost;
          continue;
        }
        query.wire = std::move(*wire);
        queries.push_back(std::move(query));
        pending.push_back(&q);
      }
      if (queries.empty()) return;
      auto replies = config.use_tcp ? ExchangeTcp(server, queries, config.timeout)
                                    : ExchangeUdp(server, queries, config.timeout);
      if (!config.use_tcp) {
        // A truncated answer is asked again over TCP (RFC 7766), with a
        // deadline of its own.
        std::vector<Query> again;
        std::vector<size_t> where;
        for (size_t i = 0; i < replies.size(); ++i) {
          if (replies[i].status == Reply::kAnswered && replies[i].message.header.truncated) {
            again.push_back(queries[i]);
            where.push_back(i);
          }
        }
        if (!again.empty()) {
          auto tcp = ExchangeTcp(server, again, config.timeout);
          for (size_t k = 0; k < tcp.size(); ++k) replies[where[k]] = std::move(tcp[k]);
        }
      }
      for (size_t i = 0; i < replies.size(); ++i) Judge(replies[i], name, *pending[i]);
    }
  }
}

util::Result<std::vector<std::string>> LookupDns(const std::string& host, const Config& config) {
  std::optional<Failure> last;
  std::vector<std::string> addresses;
  for (const auto& name : CandidateNames(host, config)) {
    std::vector<Asked> questions = {Asked{kTypeA}, Asked{kTypeAAAA}};
    if (config.single_request) {
      for (auto& q : questions) {
        std::vector<Asked> one = {q};
        AskName(name, config, one);
        q = std::move(one[0]);
      }
    } else {
      AskName(name, config, questions);
    }
    for (auto& q : questions) {
      if (q.failure) {
        // The failure of the name as given counts over a search domain's.
        if (!last || name == host + ".") last = q.failure;
        continue;
      }
      addresses.insert(addresses.end(), q.addresses.begin(), q.addresses.end());
    }
    if (!addresses.empty()) break;
  }
  if (addresses.empty()) return ErrorFor(last.value_or(Failure::kNoSuchHost), host);
  SortByRFC6724(addresses);
  std::vector<std::string> unique;
  for (auto& a : addresses) {
    if (std::find(unique.begin(), unique.end(), a) == unique.end()) unique.push_back(std::move(a));
  }
  return unique;
}

}  // namespace

bool IsDomainName(const std::string& s) {
  if (s == ".") return true;
  size_t l = s.size();
  if (l == 0 || l > 254 || (l == 254 && s.back() != '.')) return false;
  char last = '.';
  bool non_numeric = false;
  size_t label = 0;
  for (char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      non_numeric = true;
      ++label;
    } else if (c >= '0' && c <= '9') {
      ++label;
    } else if (c == '-') {
      if (last == '.') return false;
      non_numeric = true;
      ++label;
    } else if (c == '.') {
      if (last == '.' || last == '-' || label == 0 || label > 63) return false;
      label = 0;
    } else {
      return false;
    }
    last = c;
  }
  return last != '-' && label <= 63 && non_numeric;
}

util::Result<std::vector<std::string>> LookupHost(const std::string& host, const Config& config,
                                                  const HostsTable& hosts, const std::vector<Source>& order) {
  if (ParseIp(host)) return std::vector<std::string>{host};
  bool use_files = std::find(order.begin(), order.end(), Source::kFiles) != order.end();
  if (IsLocalhost(host)) {
    if (use_files) {
      if (auto found = hosts.Lookup(host); !found.empty()) return found;
    }
    return std::vector<std::string>{"127.0.0.1", "::1"};
  }
  std::optional<util::Error> dns_error;
  for (Source source : order) {
    if (source == Source::kFiles) {
      if (auto found = hosts.Lookup(host); !found.empty()) return found;
    } else if (IsDomainName(host)) {
      auto found = LookupDns(host, config);
      if (found.ok()) return found;
      dns_error = found.error();
    }
  }
  if (dns_error) return *dns_error;
  return ErrorFor(Failure::kNoSuchHost, host);
}

util::Result<std::vector<std::string>> LookupHost(const std::string& host, const Files& files) {
  if (ParseIp(host)) return std::vector<std::string>{host};
  std::vector<Source> order = LoadNsswitch(files.nsswitch);
  bool use_files = std::find(order.begin(), order.end(), Source::kFiles) != order.end();
  bool use_dns = std::find(order.begin(), order.end(), Source::kDns) != order.end();
  HostsTable hosts = use_files ? LoadHostsFile(files.hosts) : HostsTable{};
  Config config = use_dns ? LoadResolvConf(files.resolv_conf) : Config{};
  return LookupHost(host, config, hosts, order);
}

}  // namespace tarvex::resolver
