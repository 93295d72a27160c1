#include "cmd/backup/list_output.h"

#include "backup/records.h"
#include "encoding/json_writer.h"
#include "encoding/yaml_writer.h"
#include "util/tabwriter.h"
#include "util/timestamp.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

namespace {

std::string timeText(const std::optional<bk::Time>& t) { return t ? util::FormatLocal(*t) : "<nil>"; }

util::Status writeDocument(const encoding::Node& doc, const std::string& format, std::ostream& out) {
  out << (format == "json" ? encoding::ToJSON(doc) : encoding::ToYAML(doc));
  out.flush();
  if (!out)
    return util::Errorf("unable to write {} output: output stream failed",
                        format == "json" ? "JSON" : "YAML");
  return util::Ok();
}

}  // namespace

util::Status listOutputFormat::Set(const std::string& text) {
  if (text != "table" && text != "json" && text != "yaml")
    return util::Errorf("output needs to be one of [{},{},{}]", "table", "json", "yaml");
  value_ = text;
  return util::Ok();
}

util::Status printBackups(const bk::ListOutput& list, const std::string& format, bool no_headers,
                          std::ostream& out) {
  if (format != "table") return writeDocument(bk::ListOutputNode(list), format, out);
  util::TabWriter w(out);
  if (!no_headers) w.Row({"NAME", "STATUS", "CREATION", "EXPIRATION"});
  for (const auto& b : list.Items) w.Row({b.Name, b.Status, timeText(b.Creation), timeText(b.Expiration)});
  // The table's writing failures are not reported, as kubectl's are not.
  w.Flush();
  return util::Ok();
}

util::Status printRestores(const bk::RestoreListOutput& list, const std::string& format, bool no_headers,
                           std::ostream& out) {
  if (format != "table") return writeDocument(bk::RestoreListOutputNode(list), format, out);
  util::TabWriter w(out);
  if (!no_headers) w.Row({"NAME", "STATUS", "CREATION", "COMPLETION"});
  for (const auto& r : list.Items)
    w.Row({r.Name, r.Status, timeText(r.CreationTime), timeText(r.CompletionTime)});
  w.Flush();
  return util::Ok();
}

}  // namespace tarvex::cmd::backup
