#pragma once

// What the registry sends (names, tags, its error texts) as it goes into a
// line or a table cell of ours.

#include <string>
#include <string_view>

namespace tarvex::cmd::registry {

// text with the escapes of the "Error: " line (control characters, bytes
// that are not UTF-8, line separators and bidirectional controls), and a
// tab as \t too: outside data can neither steer the terminal nor add a
// column or a row. Harmless text is unchanged.
std::string printable(std::string_view text);

}  // namespace tarvex::cmd::registry
