#include "util/tabwriter.h"

#include <algorithm>

#include "util/text_width.h"

namespace tarvex::util {

void TabWriter::Write(const std::string& text) { pending_ += text; }

void TabWriter::Row(const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) pending_ += '\t';
    pending_ += cells[i];
  }
  pending_ += '\n';
}

bool TabWriter::Flush() {
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> terminated;
  size_t start = 0;
  while (start < pending_.size()) {
    size_t end = pending_.find('\n', start);
    bool has_newline = end != std::string::npos;
    std::string line = pending_.substr(start, has_newline ? end - start : std::string::npos);
    std::vector<std::string> cells;
    size_t cell_start = 0;
    for (;;) {
      size_t tab = line.find('\t', cell_start);
      cells.push_back(
          line.substr(cell_start, tab == std::string::npos ? std::string::npos : tab - cell_start));
      if (tab == std::string::npos) break;
      cell_start = tab + 1;
    }
    rows.push_back(std::move(cells));
    terminated.push_back(has_newline);
    start = has_newline ? end + 1 : pending_.size();
  }
  pending_.clear();

  // A column's width counts only the cells that a later cell follows, so the
  // last cell of a row never widens its column.
  std::vector<size_t> widths;
  for (const auto& cells : rows) {
    for (size_t i = 0; i + 1 < cells.size(); ++i) {
      if (widths.size() <= i) widths.resize(i + 1, 0);
      widths[i] = std::max(widths[i], DisplayWidth(cells[i]));
    }
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    for (size_t i = 0; i < cells.size(); ++i) {
      out_ << cells[i];
      if (i + 1 < cells.size()) out_ << std::string(widths[i] - DisplayWidth(cells[i]) + padding_, ' ');
    }
    if (terminated[r]) out_ << '\n';
  }
  out_.flush();
  return static_cast<bool>(out_);
}

}  // namespace tarvex::util
