/*
 * Turns a health report into the output the user chose. Text goes straight through the report's
 * own Print, while the other formats first build one encoding::Node document, which is then
 * written as JSON or YAML, so both carry the same fields.
 */
#include "cmd/health/report_output.h"

#include "cmd/util/write_output.h"
#include "encoding/json_writer.h"
#include "encoding/node.h"
#include "encoding/yaml_writer.h"

namespace tarvex::cmd::health {
namespace hl = tarvex::health;

namespace {

// These words are part of the JSON and YAML output that scripts read. A value outside the four
// cases becomes "Unknown" instead of failing.
std::string statusName(hl::Status status) {
  switch (status) {
    case hl::StatusHealthy:
      return "Healthy";
    case hl::StatusWarning:
      return "Warning";
    case hl::StatusUnhealthy:
      return "Unhealthy";
    case hl::StatusError:
      return "Error";
    default:
      return "Unknown";
  }
}

// An empty list leaves the key out altogether, so a reader sees no "pods" key rather than an empty
// sequence.
void setNames(encoding::Node& item, const std::string& key, const std::vector<std::string>& names) {
  if (names.empty()) return;
  encoding::Node list = encoding::Node::Sequence();
  for (const auto& name : names) list.Append(encoding::Node::String(name));
  item.Set(key, std::move(list));
}

encoding::Node reportNode(const hl::Report& report) {
  encoding::Node results = encoding::Node::Sequence();
  for (size_t i = 0; i < report.Results.size(); ++i) {
    const hl::Result& r = report.Results[i];
    encoding::Node item = encoding::Node::Mapping();
    item.Set("name", encoding::Node::String(r.Name));
    item.Set("status", encoding::Node::String(statusName(r.Status)));
    item.Set("description", encoding::Node::String(r.Description));
    // The failing objects are looked up by the finding's position in Results, so i must stay the
    // index in the report.
    const hl::FailingObjects& failing = report.FailingOf(i);
    setNames(item, "nodes", failing.Nodes);
    setNames(item, "pods", failing.Pods);
    setNames(item, "deployments", failing.Deployments);
    results.Append(std::move(item));
  }
  encoding::Node doc = encoding::Node::Mapping();
  doc.Set("results", std::move(results));
  return doc;
}

}  // namespace

util::Status printReport(const hl::Report& report, const std::string& format, std::ostream& out) {
  if (format == "text") {
    report.Print(out);
    return util::Ok();
  }
  // Whatever is neither "text" nor "json" is written as YAML; reportOutputFormat limits the flag
  // to the three known words.
  bool json = format == "json";
  encoding::Node doc = reportNode(report);
  auto written = WriteOutput(out, json ? encoding::ToJSON(doc) : encoding::ToYAML(doc));
  if (!written.ok())
    return util::Wrapf(written.error(), "unable to write {} output: {}", json ? "JSON" : "YAML");
  return util::Ok();
}

}  // namespace tarvex::cmd::health
