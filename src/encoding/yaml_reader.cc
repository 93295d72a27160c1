#include "encoding/yaml_reader.h"

#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <regex>

#include "encoding/json_writer.h"

namespace tarvex::encoding {
namespace {

const std::string kStrTag = "tag:yaml.org,2002:str";

bool ParseInteger(std::string text, Node& out) {
  static const std::regex int_re("[-+]?(0b[01_]+|0o[0-7_]+|0x[0-9a-fA-F_]+|[0-9][0-9_]*)");
  if (!std::regex_match(text, int_re)) return false;
  bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') text.erase(0, 1);
  std::erase(text, '_');
  int base = 10;
  if (text.size() > 1 && text[0] == '0') {
    switch (text[1]) {
      case 'b':
        base = 2, text.erase(0, 2);
        break;
      case 'o':
        base = 8, text.erase(0, 2);
        break;
      case 'x':
        base = 16, text.erase(0, 2);
        break;
      default:
        base = 8, text.erase(0, 1);
        break;
    }
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  if (negative) {
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    out = Node::Int(magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                      : -static_cast<int64_t>(magnitude));
  } else {
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
    out = Node::Int(static_cast<int64_t>(magnitude));
  }
  return true;
}

bool ParseFloat(const std::string& text, Node& out) {
  static const std::regex float_re("[-+]?(\\.[0-9]+|[0-9][0-9_]*(\\.[0-9_]*)?)([eE][-+]?[0-9]+)?");
  static const std::regex inf_re("[-+]?\\.(inf|Inf|INF)");
  static const std::regex nan_re("\\.(nan|NaN|NAN)");
  if (std::regex_match(text, inf_re)) {
    out = Node::Float(text[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    return true;
  }
  if (std::regex_match(text, nan_re)) {
    out = Node::Float(NAN);
    return true;
  }
  if (!std::regex_match(text, float_re)) return false;
  std::string digits = text;
  std::erase(digits, '_');
  if (digits[0] == '+') digits.erase(0, 1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  out = Node::Float(v);
  return true;
}

Node ResolvePlain(const std::string& s) {
  static const std::regex null_re("~|null|Null|NULL|");
  static const std::regex true_re("y|Y|yes|Yes|YES|true|True|TRUE|on|On|ON");
  static const std::regex false_re("n|N|no|No|NO|false|False|FALSE|off|Off|OFF");
  if (std::regex_match(s, null_re)) return Node::Null();
  if (std::regex_match(s, true_re)) return Node::Bool(true);
  if (std::regex_match(s, false_re)) return Node::Bool(false);
  Node number;
  if (ParseInteger(s, number) || ParseFloat(s, number)) return number;
  return Node::String(s);
}

Node Convert(const YAML::Node& n) {
  switch (n.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
      // A quoted empty text is a scalar, so only a real null gets here.
      return Node::Null();
    case YAML::NodeType::Scalar:
      if (n.Tag() == "!" || n.Tag() == kStrTag) return Node::String(n.Scalar());
      return ResolvePlain(n.Scalar());
    case YAML::NodeType::Sequence: {
      Node seq = Node::Sequence();
      for (const auto& item : n) seq.Append(Convert(item));
      return seq;
    }
    case YAML::NodeType::Map: {
      Node map = Node::Mapping();
      for (const auto& kv : n) {
        std::string key = kv.first.IsScalar() ? kv.first.Scalar() : "";
        map.Set(key, Convert(kv.second));
      }
      return map;
    }
  }
  return Node::Null();
}

}  // namespace

util::Result<Node> ParseYAML(std::string_view text) {
  try {
    YAML::Node doc = YAML::Load(std::string(text));
    return Convert(doc);
  } catch (const YAML::Exception& e) {
    return util::Errorf("yaml: line {}: {}", e.mark.line + 1, e.msg);
  } catch (const std::exception& e) {
    return util::Errorf("yaml: {}", e.what());
  }
}

util::Result<std::string> YAMLToJSON(std::string_view text) {
  auto node = ParseYAML(text);
  if (!node.ok()) return node.error();
  std::string json = ToJSON(*node, {.indent = 0, .escape_html = false});
  json.pop_back();
  return json;
}

}  // namespace tarvex::encoding
