#include "kube/objects.h"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>
#include <limits>

#include "encoding/json_value.h"
#include "encoding/yaml_reader.h"

namespace tarvex::kube {
namespace json = boost::json;

const json::value* Field(const json::object& obj, std::initializer_list<std::string_view> path) {
  const json::object* cur = &obj;
  const json::value* v = nullptr;
  for (auto key : path) {
    if (cur == nullptr) return nullptr;
    v = cur->if_contains(key);
    if (v == nullptr) return nullptr;
    cur = v->if_object();
  }
  return v;
}

std::string StringField(const json::object& obj, std::initializer_list<std::string_view> path) {
  const json::value* v = Field(obj, path);
  if (v == nullptr || !v->is_string()) return "";
  return std::string(v->get_string());
}

int64_t IntField(const json::object& obj, std::initializer_list<std::string_view> path, int64_t fallback) {
  const json::value* v = Field(obj, path);
  if (v == nullptr) return fallback;
  if (v->is_int64()) return v->get_int64();
  // A number the server sends outside int64 is not an int64 either: converting
  // it would wrap (uint64) or be undefined (double).
  if (v->is_uint64()) {
    uint64_t u = v->get_uint64();
    return u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(u)
                                                                           : fallback;
  }
  if (v->is_double()) {
    double d = v->get_double();
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    constexpr double kLimit = 9223372036854775808.0;
    return d >= -kLimit && d < kLimit ? static_cast<int64_t>(d) : fallback;
  }
  return fallback;
}

std::string Name(const json::object& obj) { return StringField(obj, {"metadata", "name"}); }
std::string NamespaceOf(const json::object& obj) { return StringField(obj, {"metadata", "namespace"}); }
std::string ResourceVersion(const json::object& obj) {
  return StringField(obj, {"metadata", "resourceVersion"});
}

namespace {
std::map<std::string, std::string> StringMap(const json::value* v) {
  std::map<std::string, std::string> out;
  if (v == nullptr || !v->is_object()) return out;
  for (const auto& kv : v->get_object()) {
    if (kv.value().is_string()) out[std::string(kv.key())] = std::string(kv.value().get_string());
  }
  return out;
}
}  // namespace

std::map<std::string, std::string> Labels(const json::object& obj) {
  return StringMap(Field(obj, {"metadata", "labels"}));
}
std::map<std::string, std::string> Annotations(const json::object& obj) {
  return StringMap(Field(obj, {"metadata", "annotations"}));
}

std::string ConditionStatus(const json::object& obj, std::string_view type) {
  const json::value* conds = Field(obj, {"status", "conditions"});
  if (conds == nullptr || !conds->is_array()) return "";
  for (const auto& c : conds->get_array()) {
    if (!c.is_object()) continue;
    const auto* t = c.get_object().if_contains("type");
    if (t != nullptr && t->is_string() && t->get_string() == type) {
      const auto* s = c.get_object().if_contains("status");
      return s != nullptr && s->is_string() ? std::string(s->get_string()) : "";
    }
  }
  return "";
}

util::Result<std::map<std::string, std::string>> SecretData(const json::object& secret) {
  std::map<std::string, std::string> out = StringMap(secret.if_contains("stringData"));
  const json::value* data = secret.if_contains("data");
  if (data != nullptr && data->is_object()) {
    for (const auto& kv : data->get_object()) {
      if (!kv.value().is_string()) continue;
      auto decoded = Base64Decode(kv.value().get_string());
      if (!decoded.ok())
        return util::Wrapf(decoded.error(), "cannot decode secret key {}: {}", std::string(kv.key()));
      out[std::string(kv.key())] = std::move(*decoded);
    }
  }
  return out;
}

std::string SelectorFromLabels(const std::map<std::string, std::string>& labels) {
  std::string out;
  for (const auto& [k, v] : labels) out += (out.empty() ? "" : ",") + k + "=" + v;
  return out;
}

util::Result<json::object> ObjectFromYAML(const std::string& text) {
  TARVEX_ASSIGN_OR_RETURN(auto doc, encoding::ParseYAML(text));
  if (doc.kind() != encoding::Node::Kind::Mapping)
    return util::Error::New("yaml: the document is not a mapping");
  return encoding::ToJSONValue(doc).as_object();
}

}  // namespace tarvex::kube
