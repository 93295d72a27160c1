#include "deps/graph_file.h"

#include <boost/json.hpp>
#include <cctype>

#include "encoding/json_syntax.h"
#include "encoding/json_value.h"
#include "log/logger.h"
#include "util/read_file.h"
#include "util/strings.h"

namespace tarvex::deps {
namespace {

namespace json = boost::json;

util::Error typeError(const json::value& v, const std::string& where, const char* want) {
  return util::Errorf("cannot unmarshal {} into field {} of type {}", encoding::KindName(v), where, want);
}

util::Status decodeString(const json::value& v, const std::string& where, std::string& out) {
  if (v.is_null()) return util::Ok();
  if (!v.is_string()) return typeError(v, where, "string");
  out = std::string(v.get_string());
  return util::Ok();
}

util::Status decodeStrings(const json::value& v, const std::string& where, std::vector<std::string>& out) {
  if (v.is_null()) {
    out.clear();
    return util::Ok();
  }
  if (!v.is_array()) return typeError(v, where, "list of strings");
  out.clear();
  for (const auto& item : v.get_array()) {
    std::string s;
    TARVEX_RETURN_IF_ERROR(decodeString(item, where, s));
    out.push_back(std::move(s));
  }
  return util::Ok();
}

util::Status decodeEntry(const json::value& v, const std::string& where, DependencyList& out) {
  if (v.is_null()) return util::Ok();
  if (!v.is_object()) return typeError(v, where, "object");
  // Members in document order, so that of two keys differing only in case
  // the later one wins.
  for (const auto& member : v.get_object()) {
    if (util::EqualFold(member.key(), "name")) {
      TARVEX_RETURN_IF_ERROR(decodeString(member.value(), where + ".name", out.Name));
    } else if (util::EqualFold(member.key(), "dependencies")) {
      TARVEX_RETURN_IF_ERROR(decodeStrings(member.value(), where + ".dependencies", out.Dependencies));
    }
  }
  return util::Ok();
}

}  // namespace

util::Result<DependencyGraph> DecodeDependencyGraph(std::string_view text) {
  TARVEX_ASSIGN_OR_RETURN(auto parsed, encoding::ParseJSONValue(text));
  const json::value& doc = parsed;
  DependencyGraph graph;
  if (doc.is_null()) return graph;
  if (!doc.is_object()) return typeError(doc, "(document)", "object");
  for (const auto& member : doc.get_object()) {
    if (!util::EqualFold(member.key(), "graph")) continue;
    const json::value& list = member.value();
    graph.Graph.clear();
    if (list.is_null()) continue;
    if (!list.is_array()) return typeError(list, "graph", "list of objects");
    for (const auto& item : list.get_array()) {
      DependencyList entry;
      TARVEX_RETURN_IF_ERROR(decodeEntry(item, "graph[" + std::to_string(graph.Graph.size()) + "]", entry));
      graph.Graph.push_back(std::move(entry));
    }
  }
  return graph;
}

util::Result<DependencyGraph> LoadDependencyGraphFile(const std::string& path) {
  log::Debug(fmt::format("loading dependency graph from file: {}", path));
  auto read = util::ReadFile(path);
  if (!read.ok()) return util::Wrapf(read.error(), "failed to read from file {}: {}", path);
  const std::string& text = *read;
  DependencyGraph graph;
  if (!text.empty()) {
    auto decoded = DecodeDependencyGraph(text);
    if (!decoded.ok()) return util::Wrapf(decoded.error(), "failed to unmarshall data: {}");
    graph = std::move(*decoded);
  }
  log::Info(fmt::format("loaded dependecy graph from file: {}", path));
  return graph;
}

}  // namespace tarvex::deps
