#pragma once

// The order of the host sources /etc/nsswitch.conf gives, as Go's resolver
// reads it: only "files" and "dns" count.

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::resolver {

enum class Source { kFiles, kDns };

// The sources of the "hosts:" lines (later lines add to earlier ones) in
// order, each once; criteria ("[NOTFOUND=return]") and other sources
// (mdns4_minimal, myhostname, ...) are passed over. Without a hosts line,
// or with neither files nor dns on it: files, then dns.
std::vector<Source> ParseNsswitch(std::string_view text);

// The file's order; a missing or unreadable file gives files, then dns.
std::vector<Source> LoadNsswitch(const std::string& path);

}  // namespace tarvex::resolver
