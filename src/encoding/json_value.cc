#include "encoding/json_value.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

namespace tarvex::encoding {

boost::json::value ToJSONValue(const Node& node) {
  switch (node.kind()) {
    case Node::Kind::Null:
      return nullptr;
    case Node::Kind::Bool:
      return node.AsBool();
    case Node::Kind::Int:
      return node.AsInt();
    case Node::Kind::Float:
      return node.AsFloat();
    case Node::Kind::String:
      return boost::json::string(node.AsString());
    case Node::Kind::Sequence: {
      boost::json::array array;
      array.reserve(node.Items().size());
      for (const auto& item : node.Items()) array.push_back(ToJSONValue(item));
      return array;
    }
    case Node::Kind::Mapping: {
      boost::json::object object;
      object.reserve(node.Entries().size());
      for (const auto& [key, value] : node.Entries()) object.insert_or_assign(key, ToJSONValue(value));
      return object;
    }
  }
  return nullptr;
}

std::string_view KindName(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null:
      return KindName(Node::Kind::Null);
    case boost::json::kind::bool_:
      return KindName(Node::Kind::Bool);
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
      return KindName(Node::Kind::Float);
    case boost::json::kind::string:
      return KindName(Node::Kind::String);
    case boost::json::kind::array:
      return KindName(Node::Kind::Sequence);
    case boost::json::kind::object:
      break;
  }
  return KindName(Node::Kind::Mapping);
}

Node FromJSONValue(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      return Node::Null();
    case boost::json::kind::bool_:
      return Node::Bool(v.get_bool());
    case boost::json::kind::int64:
      return Node::Int(v.get_int64());
    case boost::json::kind::uint64: {
      uint64_t u = v.get_uint64();
      if (u <= static_cast<uint64_t>(INT64_MAX)) return Node::Int(static_cast<int64_t>(u));
      return Node::Float(static_cast<double>(u));
    }
    case boost::json::kind::double_:
      return Node::Float(v.get_double());
    case boost::json::kind::string:
      return Node::String(std::string(v.get_string()));
    case boost::json::kind::array: {
      Node seq = Node::Sequence();
      for (const auto& item : v.get_array()) seq.Append(FromJSONValue(item));
      return seq;
    }
    case boost::json::kind::object: {
      Node map = Node::Mapping();
      for (const auto& kv : v.get_object()) map.Set(std::string(kv.key()), FromJSONValue(kv.value()));
      return map;
    }
  }
  return Node::Null();
}

}  // namespace tarvex::encoding
