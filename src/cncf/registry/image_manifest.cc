#include "cncf/registry/image_manifest.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

#include "encoding/json_reader.h"
#include "encoding/json_writer.h"
#include "log/logger.h"
#include "util/os_error.h"
#include "util/read_file.h"

namespace tarvex::cncf::registry {
namespace {

constexpr const char* kOnDemandGroup = "ondemand";
}  // namespace

util::Result<std::vector<std::string>> unmarshallUnstructured(std::string_view body) {
  auto doc = encoding::ParseJSON(body);
  if (!doc.ok()) return util::Wrapf(doc.error(), "could not unmarshall body: {}");
  if (doc->kind() != encoding::Node::Kind::Mapping) {
    return util::Errorf(
        "could not unmarshall body: json: cannot unmarshal {} into Go value of type "
        "map[string]interface {{}}",
        encoding::KindName(doc->kind()));
  }
  if (log::Enabled(log::Level::Debug)) {
    std::string text = encoding::ToJSON(*doc, {.indent = 0, .escape_html = false});
    if (!text.empty() && text.back() == '\n') text.pop_back();
    log::Debug("unmarshalled manifest", {{"manifest", text}});
  }
  std::vector<std::string> entries;
  for (const auto& [key, value] : doc->Entries()) {
    if (key == kOnDemandGroup) continue;
    // The group's name says most about where to look in the file.
    if (value.kind() != encoding::Node::Kind::Sequence)
      return util::Errorf("expected type list: \"{}\"", key);
    for (const auto& item : value.Items()) {
      if (item.kind() == encoding::Node::Kind::String) entries.push_back(item.AsString());
    }
  }
  return entries;
}

void augmentManifestList(std::vector<std::string>& entries) {
  for (auto& e : entries) {
    if (e.find(':') == std::string::npos) e = fmt::format("{}:latest", e);
  }
}

util::Result<std::vector<std::string>> LoadManifest(const std::string& path) {
  log::Info(fmt::format("loading manifest: {}", path));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    util::Error cause = util::PathError("stat", path, err);
    if (err == ENOENT) return util::Wrapf(cause, "did not find manifest path {}: {}", path);
    return util::Wrapf(cause, "error loading path {}: {}", path);
  }
  if (S_ISDIR(st.st_mode))
    return util::Errorf("path needs to be a file, cannot load manifest from directory {}", path);
  auto data = util::ReadFile(path);
  if (!data.ok()) return util::Wrapf(data.error(), "unable to read file {}: {}", path);
  auto entries = unmarshallUnstructured(*data);
  if (!entries.ok()) return util::Wrapf(entries.error(), "could not load manifest at {}:{}", path);
  augmentManifestList(*entries);
  return entries;
}

}  // namespace tarvex::cncf::registry
