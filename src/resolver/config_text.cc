/*
 * Cuts configuration text into lines, comments and fields; every view returned points into the
 * caller's text, which must outlive it.
 */
#include "resolver/config_text.h"

namespace tarvex::resolver {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    // After a last line without '\n' this is one past the size, which ends the loop; "a\n" gives
    // one line, with no empty one after it.
    pos = end + 1;
  }
  return lines;
}

std::string_view WithoutComment(std::string_view line) { return line.substr(0, line.find('#')); }

std::vector<std::string_view> Fields(std::string_view line, std::string_view blanks) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while ((pos = line.find_first_not_of(blanks, pos)) != std::string_view::npos) {
    size_t end = line.find_first_of(blanks, pos);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

}  // namespace tarvex::resolver
