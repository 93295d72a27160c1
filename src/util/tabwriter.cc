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
  std::vector<std::vector<size_t>> cell_widths(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    cell_widths[r].reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      size_t w = i + 1 < cells.size() ? DisplayWidth(cells[i]) : 0;
      cell_widths[r].push_back(w);
      if (i + 1 == cells.size()) break;
      if (widths.size() <= i) widths.resize(i + 1, 0);
      widths[i] = std::max(widths[i], w);
    }
  }
  // One write of the whole table: a stream insertion per cell and padding
  // cost more than the table itself for a list of thousands of rows.
  std::string text;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    for (size_t i = 0; i < cells.size(); ++i) {
      text += cells[i];
      if (i + 1 < cells.size()) text.append(widths[i] - cell_widths[r][i] + padding_, ' ');
    }
    if (terminated[r]) text += '\n';
  }
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
  return static_cast<bool>(out_);
}

}  // namespace tarvex::util
