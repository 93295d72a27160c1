/*
 * Reads hosts text into a table from names to addresses, where Add and Lookup both pass names
 * through Key, so "API.Example" and "api.example." meet in one entry.
 */
#include "resolver/hosts_file.h"

#include "resolver/config_text.h"
#include "resolver/ip_address.h"
#include "util/read_file.h"

namespace tarvex::resolver {
namespace {

// The key of a name: lower case, absolute.
std::string Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (key.empty() || key.back() != '.') key.push_back('.');
  return key;
}

}  // namespace

std::vector<std::string> HostsTable::Lookup(std::string_view name) const {
  // Key would turn an empty name into ".", the root, and could find an entry for it.
  if (name.empty()) return {};
  auto it = by_name_.find(Key(name));
  if (it == by_name_.end()) return {};
  return it->second;
}

void HostsTable::Add(std::string address, std::string_view name) {
  by_name_[Key(name)].push_back(std::move(address));
}

HostsTable ParseHosts(std::string_view text) {
  HostsTable table;
  for (std::string_view line : Lines(text)) {
    std::vector<std::string_view> fields = Fields(WithoutComment(line));
    // An address without a name has nothing to be filed under.
    if (fields.size() < 2) continue;
    auto ip = ParseIp(fields[0]);
    if (!ip) continue;
    // Storing the formatted text gives 0:0:0:0:0:0:0:1 and ::1 the same spelling.
    std::string address = FormatIp(*ip);
    for (size_t i = 1; i < fields.size(); ++i) table.Add(address, fields[i]);
  }
  return table;
}

HostsTable LoadHostsFile(const std::string& path) {
  auto text = util::ReadFile(path);
  if (!text.ok()) return {};
  return ParseHosts(*text);
}

}  // namespace tarvex::resolver
