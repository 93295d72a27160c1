#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarvex::util {

// Writes rows of cells as aligned columns: every cell but the last of a row is
// padded to the widest cell of its column plus two blanks. Cells are given
// tab-separated, one row per line, and nothing is written until Flush.
class TabWriter {
 public:
  explicit TabWriter(std::ostream& out, int padding = 2) : out_(out), padding_(padding) {}

  // Adds text; every "\n" ends a row and every "\t" ends a cell.
  void Write(const std::string& text);
  // Adds one row of cells.
  void Row(const std::vector<std::string>& cells);
  // Writes everything added so far; false when the stream failed.
  bool Flush();

 private:
  std::ostream& out_;
  int padding_;
  std::string pending_;
};

}  // namespace tarvex::util
