#include "encoding/json_reader.h"

#include <boost/json.hpp>

namespace tarvex::encoding {
namespace {

Node FromValue(const boost::json::value& v) {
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
      for (const auto& item : v.get_array()) seq.Append(FromValue(item));
      return seq;
    }
    case boost::json::kind::object: {
      Node map = Node::Mapping();
      for (const auto& kv : v.get_object()) map.Set(std::string(kv.key()), FromValue(kv.value()));
      return map;
    }
  }
  return Node::Null();
}

}  // namespace

util::Result<Node> ParseJSON(std::string_view text) {
  boost::system::error_code ec;
  boost::json::parse_options options;
  options.allow_invalid_utf8 = true;
  boost::json::value v = boost::json::parse(text, ec, {}, options);
  if (ec) return util::Errorf("invalid json: {}", ec.message());
  return FromValue(v);
}

}  // namespace tarvex::encoding
