#include "util/tabwriter.h"

#include <algorithm>
#include <string_view>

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
  // Cells are read as views of the pending text, rows as runs of cells: a
  // list of thousands of rows would otherwise copy every cell twice.
  struct Cell {
    std::string_view text;
    size_t width;  // counted only where a later cell of the row follows
  };
  struct Line {
    size_t first, count;  // its cells
    bool terminated;
  };
  std::vector<Cell> cells;
  std::vector<Line> lines;
  std::vector<size_t> widths;
  const std::string_view all(pending_);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    bool has_newline = end != std::string_view::npos;
    std::string_view line = all.substr(start, has_newline ? end - start : std::string_view::npos);
    Line row{cells.size(), 0, has_newline};
    for (size_t cell_start = 0;;) {
      size_t tab = line.find('\t', cell_start);
      bool last = tab == std::string_view::npos;
      std::string_view text = line.substr(cell_start, last ? std::string_view::npos : tab - cell_start);
      // A column's width counts only the cells that a later cell follows, so
      // the last cell of a row never widens its column.
      size_t w = last ? 0 : DisplayWidth(text);
      if (!last) {
        if (widths.size() <= row.count) widths.resize(row.count + 1, 0);
        widths[row.count] = std::max(widths[row.count], w);
      }
      cells.push_back({text, w});
      ++row.count;
      if (last) break;
      cell_start = tab + 1;
    }
    lines.push_back(row);
    start = has_newline ? end + 1 : all.size();
  }
  // One write of the whole table: a stream insertion per cell and padding
  // cost more than the table itself for a list of thousands of rows.
  std::string text;
  text.reserve(all.size() + lines.size() * (widths.size() * (padding_ + 8)));
  for (const Line& row : lines) {
    for (size_t i = 0; i < row.count; ++i) {
      const Cell& cell = cells[row.first + i];
      text += cell.text;
      if (i + 1 < row.count) text.append(widths[i] - cell.width + padding_, ' ');
    }
    if (row.terminated) text += '\n';
  }
  pending_.clear();
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
  return static_cast<bool>(out_);
}

}  // namespace tarvex::util
