#include "encoding/json_value.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <utility>
#include <vector>

namespace tarvex::encoding {

// Both conversions work from a list of pending nodes rather than by
// recursion: the readers allow nesting 10,000 deep, more than a stack of
// recursive calls is sure to hold.

boost::json::value ToJSONValue(const Node& node) {
  boost::json::value root;
  std::vector<std::pair<const Node*, boost::json::value*>> pending{{&node, &root}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    switch (from->kind()) {
      case Node::Kind::Null:
        *to = nullptr;
        break;
      case Node::Kind::Bool:
        *to = from->AsBool();
        break;
      case Node::Kind::Int:
        *to = from->AsInt();
        break;
      case Node::Kind::Float:
        *to = from->AsFloat();
        break;
      case Node::Kind::String:
        *to = boost::json::string(from->AsString());
        break;
      case Node::Kind::Sequence: {
        auto& array = to->emplace_array();
        array.resize(from->Items().size());
        for (size_t i = 0; i < array.size(); ++i) pending.emplace_back(&from->Items()[i], &array[i]);
        break;
      }
      case Node::Kind::Mapping: {
        auto& object = to->emplace_object();
        object.reserve(from->Entries().size());
        for (const auto& entry : from->Entries()) object.insert_or_assign(entry.first, nullptr);
        // Once every key is in, the values no longer move.
        for (const auto& entry : from->Entries())
          pending.emplace_back(&entry.second, &object.at(entry.first));
        break;
      }
    }
  }
  return root;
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

Node FromJSONValue(const boost::json::value& value) {
  Node root;
  std::vector<std::pair<const boost::json::value*, Node*>> pending{{&value, &root}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    const boost::json::value& v = *from;
    switch (v.kind()) {
      case boost::json::kind::null:
        *to = Node::Null();
        break;
      case boost::json::kind::bool_:
        *to = Node::Bool(v.get_bool());
        break;
      case boost::json::kind::int64:
        *to = Node::Int(v.get_int64());
        break;
      case boost::json::kind::uint64: {
        uint64_t u = v.get_uint64();
        *to = u <= static_cast<uint64_t>(INT64_MAX) ? Node::Int(static_cast<int64_t>(u))
                                                    : Node::Float(static_cast<double>(u));
        break;
      }
      case boost::json::kind::double_:
        *to = Node::Float(v.get_double());
        break;
      case boost::json::kind::string:
        *to = Node::String(std::string(v.get_string()));
        break;
      case boost::json::kind::array: {
        const auto& array = v.get_array();
        *to = Node::Sequence();
        for (size_t i = 0; i < array.size(); ++i) to->Append(Node());
        for (size_t i = 0; i < array.size(); ++i) pending.emplace_back(&array[i], &to->MutableItems()[i]);
        break;
      }
      case boost::json::kind::object: {
        const auto& object = v.get_object();
        *to = Node::Mapping();
        for (const auto& member : object) to->Set(std::string(member.key()), Node());
        for (const auto& member : object)
          pending.emplace_back(&member.value(), to->Find(std::string(member.key())));
        break;
      }
    }
  }
  return root;
}

}  // namespace tarvex::encoding
