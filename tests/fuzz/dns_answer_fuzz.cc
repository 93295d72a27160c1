// A name server's answer (resolver::ParseMessage): whatever the bytes, the
// parse ends, and what it keeps is what the lookup may use: addresses that
// are IP literals of their record's family, absolute names.

#include "fuzz/driver.h"
#include "resolver/dns_message.h"
#include "resolver/ip_address.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {std::string("\xc0\x0c", 2),
          std::string("\xc0\x29", 2),
          std::string("\xc0\xff", 2),
          std::string("\x00\x01\x00\x01", 4),
          std::string("\x00\x1c\x00\x01", 4),
          std::string("\x00\x05\x00\x01", 4),
          std::string("\x00\x29\x04\xd0", 4),
          std::string("\x3f", 1),
          std::string("\x40", 1)};
}

void FuzzOne(std::string_view input) {
  auto message = resolver::ParseMessage(input);
  if (!message.ok()) return;
  for (const auto& q : message->questions) {
    if (q.name.empty() || q.name.back() != '.') Fail("a question name that is not absolute");
  }
  for (const auto& r : message->answers) {
    if (r.name.empty() || r.name.back() != '.') Fail("a record name that is not absolute");
    if (r.type == resolver::kTypeA || r.type == resolver::kTypeAAAA) {
      auto ip = resolver::ParseIp(r.data);
      if (!ip) Fail("an address record whose data is no IP literal");
      if (r.type == resolver::kTypeA && !ip->is4) Fail("an A record that is not IPv4");
    }
    if (r.type == resolver::kTypeCNAME && (r.data.empty() || r.data.back() != '.')) {
      Fail("a CNAME target that is not absolute");
    }
  }
}

}  // namespace tarvex::fuzz
