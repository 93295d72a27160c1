#include "config/json_decode.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <limits>

#include "util/strings.h"

namespace tarvex::config {
namespace {

std::string_view KindName(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      return "null";
    case boost::json::kind::bool_:
      return "bool";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
      return "number";
    case boost::json::kind::string:
      return "string";
    case boost::json::kind::array:
      return "array";
    case boost::json::kind::object:
      return "object";
  }
  return "value";
}

}  // namespace

util::Error JSONTypeError(const boost::json::value& v, const std::string& path, std::string_view expected) {
  if (path.empty()) return util::Errorf("cannot decode {} into a value of type {}", KindName(v), expected);
  return util::Errorf("cannot decode {} into field {} of type {}", KindName(v), path, expected);
}

util::Status DecodeInto(const boost::json::value& v, std::string& out, const std::string& path) {
  if (v.is_null()) return util::Ok();
  if (!v.is_string()) return JSONTypeError(v, path, "string");
  out = std::string(v.get_string());
  return util::Ok();
}

util::Status DecodeInto(const boost::json::value& v, bool& out, const std::string& path) {
  if (v.is_null()) return util::Ok();
  if (!v.is_bool()) return JSONTypeError(v, path, "bool");
  out = v.get_bool();
  return util::Ok();
}

util::Status DecodeInto(const boost::json::value& v, int32_t& out, const std::string& path) {
  if (v.is_null()) return util::Ok();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (v.is_int64() && v.get_int64() >= kMin && v.get_int64() <= kMax) {
    out = static_cast<int32_t>(v.get_int64());
    return util::Ok();
  }
  if (v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(kMax)) {
    out = static_cast<int32_t>(v.get_uint64());
    return util::Ok();
  }
  if (v.is_int64() || v.is_uint64() || v.is_double()) {
    std::string shown = boost::json::serialize(v);
    if (path.empty()) return util::Errorf("cannot decode number {} into a value of type int32", shown);
    return util::Errorf("cannot decode number {} into field {} of type int32", shown, path);
  }
  return JSONTypeError(v, path, "int32");
}

const RecordDecoder::Binding* RecordDecoder::Find(std::string_view key) const {
  for (const auto& b : fields_) {
    if (b.key == key) return &b;
  }
  for (const auto& b : fields_) {
    if (util::EqualFold(b.key, key)) return &b;
  }
  return nullptr;
}

util::Status RecordDecoder::Run() const {
  if (value_.is_null()) return util::Ok();
  if (!value_.is_object()) return JSONTypeError(value_, path_, "object");
  for (const auto& entry : value_.get_object()) {
    const Binding* b = Find(entry.key());
    if (b == nullptr) {
      if (on_unknown_)
        on_unknown_(path_.empty() ? std::string(entry.key()) : path_ + "." + std::string(entry.key()));
      continue;
    }
    std::string path = path_.empty() ? std::string(b->key) : path_ + "." + std::string(b->key);
    TARVEX_RETURN_IF_ERROR(b->decode(entry.value(), path));
  }
  return util::Ok();
}

util::Result<boost::json::value> ParseJSON(std::string_view text) {
  boost::system::error_code ec;
  boost::json::parse_options options;
  options.max_depth = 1000;
  boost::json::value v = boost::json::parse(text, ec, {}, options);
  if (ec) return util::Error::New(ec.message());
  return v;
}

}  // namespace tarvex::config
