#pragma once

// The line and field rules the system's name files share (/etc/hosts,
// /etc/resolv.conf, /etc/nsswitch.conf): lines end at '\n' (a last line
// needs none), fields are separated by runs of blanks.

#include <string_view>
#include <vector>

namespace tarvex::resolver {

// Blanks of /etc/hosts and /etc/nsswitch.conf; resolv.conf's fields are
// separated by kResolvConfBlanks only, as Go reads that file.
inline constexpr std::string_view kBlanks = " \t\r\v\f";
inline constexpr std::string_view kResolvConfBlanks = " \t\r";

// The lines of text, without their '\n'.
std::vector<std::string_view> Lines(std::string_view text);

// The line up to its first '#'.
std::string_view WithoutComment(std::string_view line);

// The non-empty runs of line between blanks.
std::vector<std::string_view> Fields(std::string_view line, std::string_view blanks = kBlanks);

}  // namespace tarvex::resolver
