#include "cmd/backup/list_output.h"

#include <algorithm>
#include <boost/json/array.hpp>

#include "cmd/util/write_output.h"
#include "encoding/json_value.h"
#include "encoding/json_writer.h"
#include "encoding/yaml_writer.h"
#include "util/go_quote.h"
#include "util/tabwriter.h"
#include "util/timestamp.h"

namespace tarvex::cmd::backup {
namespace json = boost::json;

namespace {

util::Status writeDocument(const encoding::Node& doc, const std::string& format, std::ostream& out) {
  if (format == "json") {
    if (auto written = WriteOutput(out, encoding::ToJSON(doc)); !written.ok())
      return util::Wrapf(written.error(), "unable to write JSON output: {}");
    return util::Ok();
  }
  if (auto written = WriteOutput(out, encoding::ToYAML(doc)); !written.ok())
    return util::Wrapf(written.error(), "unable to write YAML output: {}");
  return util::Ok();
}

}  // namespace

std::string tableCell(std::string_view text) {
  // Names, phases and times are printable ASCII: nothing to escape, and ten
  // thousand rows are spared three copies of each cell.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(text);
  std::string safe = util::TerminalSafe(text);
  // TerminalSafe leaves tabs, which the table would take for a new column.
  std::string out;
  out.reserve(safe.size());
  for (char c : safe) {
    if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

std::string timeCell(const std::optional<tarvex::backup::Time>& t) {
  return t ? util::FormatLocal(*t) : "<nil>";
}

void printTable(const tableRow& header, const std::vector<tableRow>& rows, bool no_headers,
                std::ostream& out) {
  util::TabWriter w(out);
  if (!no_headers) w.Row(header);
  for (const auto& row : rows) {
    tableRow cells;
    cells.reserve(row.size());
    for (const auto& cell : row) cells.push_back(tableCell(cell));
    w.Row(cells);
  }
  w.Flush();
}

util::Status printObject(const json::object& object, const std::string& format, std::ostream& out) {
  return writeDocument(encoding::FromJSONValue(object), format, out);
}

util::Status printObjectList(const std::vector<json::object>& objects, const std::string& format,
                             std::ostream& out) {
  // As kubectl prints several objects, so that the paths into items[] are
  // those of Velero's own documentation.
  encoding::Node items = encoding::Node::Sequence();
  for (const auto& obj : objects) items.Append(encoding::FromJSONValue(obj));
  encoding::Node list = encoding::Node::Mapping();
  list.Set("apiVersion", encoding::Node::String("v1"));
  list.Set("items", std::move(items));
  list.Set("kind", encoding::Node::String("List"));
  encoding::Node metadata = encoding::Node::Mapping();
  metadata.Set("resourceVersion", encoding::Node::String(""));
  list.Set("metadata", std::move(metadata));
  return writeDocument(list, format, out);
}

}  // namespace tarvex::cmd::backup
