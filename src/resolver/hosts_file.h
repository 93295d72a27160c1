#pragma once

// /etc/hosts: lines of an address and the names it has.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::resolver {

class HostsTable {
 public:
  // The addresses of name in file order (empty: none). Names compare under
  // ASCII case folding; a final dot on either side is ignored.
  std::vector<std::string> Lookup(std::string_view name) const;

  // Gives name one more address (as text, after any it has).
  void Add(std::string address, std::string_view name);

 private:
  std::map<std::string, std::vector<std::string>> by_name_;
};

// The table text describes: '#' starts a comment, then an IP literal and
// one or more names separated by blanks; lines whose first field is no IP
// literal are skipped. Addresses are kept in their canonical text (IPv6
// zones as written).
HostsTable ParseHosts(std::string_view text);

// The file's table; a missing or unreadable file is an empty one.
HostsTable LoadHostsFile(const std::string& path);

}  // namespace tarvex::resolver
