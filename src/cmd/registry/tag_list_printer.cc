/*
 * Renders a registry's tag list, with or without digests, to a stream. JSON and YAML are written
 * from one node tree, built by tagListNode with tagNode for each tag, so both carry the same
 * members; the table walks the repositories directly. Each format is turned into its full text
 * first and handed to WriteOutput in one call, and a failed write comes back wrapped with the
 * format's name.
 */
#include "cmd/registry/tag_list_printer.h"

#include <fmt/format.h>

#include <sstream>

#include "cmd/registry/printable.h"
#include "cmd/util/write_output.h"
#include "encoding/json_writer.h"
#include "encoding/node.h"
#include "encoding/yaml_writer.h"
#include "util/tabwriter.h"

namespace tarvex::cmd::registry {
namespace {

// The digest of a repository's i-th tag, "" when unknown.
std::string digestOf(const tagDigests& digests, const std::string& repo, size_t i) {
  // The digests run parallel to the repository's Tags, so a vector shorter than the tag list reads
  // as unknown past its end: with two digests, i = 2 gives "".
  auto it = digests.find(repo);
  return it != digests.end() && i < it->second.size() ? it->second[i] : "";
}

encoding::Node tagNode(const cncf::registry::Repository& r, size_t i, const tagDigests* digests) {
  // The pointer alone picks the shape: null gives a bare string, while an empty map still gives a
  // mapping, then with a name and no digest.
  if (digests == nullptr) return encoding::Node::String(r.Tags[i]);
  encoding::Node tag = encoding::Node::Mapping();
  tag.Set("name", encoding::Node::String(r.Tags[i]));
  if (std::string d = digestOf(*digests, r.Name, i); !d.empty()) tag.Set("digest", encoding::Node::String(d));
  return tag;
}

encoding::Node tagListNode(const cncf::registry::TagListOutput& tags, const tagDigests* digests) {
  encoding::Node doc = encoding::Node::Mapping();
  if (!tags.Registry.empty()) doc.Set("registry", encoding::Node::String(tags.Registry));
  if (!tags.Repositories.empty()) {
    encoding::Node repos = encoding::Node::Sequence();
    for (const auto& r : tags.Repositories) {
      encoding::Node repo = encoding::Node::Mapping();
      repo.Set("name", encoding::Node::String(r.Name));
      // A repository without tags keeps its name in the documents, whereas the table, which prints
      // one row per tag, shows nothing for it.
      if (!r.Tags.empty()) {
        encoding::Node list = encoding::Node::Sequence();
        for (size_t i = 0; i < r.Tags.size(); ++i) list.Append(tagNode(r, i, digests));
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
                          bool noHeaders, std::ostream& out, const tagDigests* digests) {
  if (format == "json") {
    auto written =
        WriteOutput(out, encoding::ToJSON(tagListNode(tags, digests), {.indent = 4, .escape_html = true}));
    if (!written.ok()) return util::Wrapf(written.error(), "unable to write JSON output: {}");
    return util::Ok();
  }
  if (format == "yaml") {
    auto written = WriteOutput(
        out, encoding::ToYAML(tagListNode(tags, digests), {.sort_keys = false, .indent_sequences = true}));
    if (!written.ok()) return util::Wrapf(written.error(), "unable to write YAML output: {}");
    return util::Ok();
  }
  // Any format other than "json" and "yaml" ends up here, without an error.
  std::ostringstream table;
  util::TabWriter w(table, 2);
  if (!noHeaders) {
    w.Write(digests != nullptr ? fmt::format("{}\t{}\t{}\n", "REPOSITORY", "TAG", "DIGEST")
                               : fmt::format("{}\t{}\n", "REPOSITORY", "TAG"));
  }
  for (const auto& r : tags.Repositories) {
    for (size_t i = 0; i < r.Tags.size(); ++i) {
      // Cells hold the registry's names: escaped, they can neither steer the
      // terminal nor add a column or a row.
      if (digests == nullptr) {
        w.Write(fmt::format("{}\t{}\n", printable(r.Name), printable(r.Tags[i])));
        continue;
      }
      std::string d = digestOf(*digests, r.Name, i);
      w.Write(fmt::format("{}\t{}\t{}\n", printable(r.Name), printable(r.Tags[i]),
                          d.empty() ? "<none>" : printable(d)));
    }
  }
  // Flushed before table.str() is read, so that rows the writer still holds are in the text.
  w.Flush();
  auto written = WriteOutput(out, table.str());
  if (!written.ok()) return util::Wrapf(written.error(), "unable to write table output: {}");
  return util::Ok();
}

}  // namespace tarvex::cmd::registry
