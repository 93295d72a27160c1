#include "kube/objects.h"

#include <yaml-cpp/yaml.h>

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>
#include <charconv>
#include <cmath>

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
  if (v->is_uint64()) return static_cast<int64_t>(v->get_uint64());
  if (v->is_double()) return static_cast<int64_t>(v->get_double());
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

namespace {

json::value ScalarValue(const YAML::Node& node) {
  const std::string& s = node.Scalar();
  if (node.Tag() == "!") return json::string(s);  // quoted: always a string
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return nullptr;
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  int64_t i = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
  if (ec == std::errc() && p == s.data() + s.size()) return i;
  if (s.find_first_of("0123456789") != std::string::npos &&
      s.find_first_not_of("0123456789+-.eE") == std::string::npos) {
    try {
      size_t used = 0;
      double d = std::stod(s, &used);
      if (used == s.size() && std::isfinite(d)) return d;
    } catch (const std::exception&) {
    }
  }
  return json::string(s);
}

json::value ToJSON(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Map: {
      json::object obj;
      for (const auto& kv : node) obj[kv.first.as<std::string>()] = ToJSON(kv.second);
      return obj;
    }
    case YAML::NodeType::Sequence: {
      json::array arr;
      for (const auto& item : node) arr.push_back(ToJSON(item));
      return arr;
    }
    case YAML::NodeType::Scalar:
      return ScalarValue(node);
    default:
      return nullptr;
  }
}

}  // namespace

util::Result<json::object> ObjectFromYAML(const std::string& text) {
  try {
    YAML::Node node = YAML::Load(text);
    if (!node.IsMap()) return util::Error::New("yaml: the document is not a mapping");
    return ToJSON(node).as_object();
  } catch (const YAML::Exception& e) {
    return util::Errorf("yaml: {}", e.what());
  }
}

}  // namespace tarvex::kube
