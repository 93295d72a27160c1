#include "cmd/registry/tag_list_printer.h"

#include <fmt/format.h>

#include "cmd/registry/printable.h"
#include "encoding/json_writer.h"
#include "encoding/node.h"
#include "encoding/yaml_writer.h"
#include "util/tabwriter.h"

namespace tarvex::cmd::registry {
namespace {

util::Error streamFailed() { return util::Error::New("output stream failed"); }

encoding::Node tagListNode(const cncf::registry::TagListOutput& tags) {
  encoding::Node doc = encoding::Node::Mapping();
  if (!tags.Registry.empty()) doc.Set("registry", encoding::Node::String(tags.Registry));
  if (!tags.Repositories.empty()) {
    encoding::Node repos = encoding::Node::Sequence();
    for (const auto& r : tags.Repositories) {
      encoding::Node repo = encoding::Node::Mapping();
      repo.Set("name", encoding::Node::String(r.Name));
      if (!r.Tags.empty()) {
        encoding::Node list = encoding::Node::Sequence();
        for (const auto& t : r.Tags) list.Append(encoding::Node::String(t));
        repo.Set("tags", std::move(list));
      }
      repos.Append(std::move(repo));
    }
    doc.Set("repositories", std::move(repos));
  }
  return doc;
}

}  // namespace

util::Status printTagList(const cncf::registry::TagListOutput& tags, const std::string& format,
                          bool noHeaders, std::ostream& out) {
  if (format == "json") {
    out << encoding::ToJSON(tagListNode(tags), {.indent = 4, .escape_html = true});
    out.flush();
    if (!out) return util::Wrapf(streamFailed(), "unable to write JSON output: {}");
    return util::Ok();
  }
  if (format == "yaml") {
    out << encoding::ToYAML(tagListNode(tags), {.sort_keys = false, .indent_sequences = true});
    out.flush();
    if (!out) return util::Wrapf(streamFailed(), "unable to write YAML output: {}");
    return util::Ok();
  }
  util::TabWriter w(out, 2);
  if (!noHeaders) w.Write(fmt::format("{}\t{}\n", "REPOSITORY", "TAG"));
  for (const auto& r : tags.Repositories)
    for (const auto& t : r.Tags) w.Write(fmt::format("{}\t{}\n", printable(r.Name), printable(t)));
  if (!w.Flush()) return util::Wrapf(streamFailed(), "unable to write table output: {}");
  return util::Ok();
}

}  // namespace tarvex::cmd::registry
