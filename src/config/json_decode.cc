#include "config/json_decode.h"

#include <limits>

#include "encoding/json_syntax.h"
#include "encoding/json_value.h"
#include "util/strings.h"

namespace tarvex::config {
namespace {

// A number as it reads in the file, near enough: integers exactly, others
// in their shortest form ("1.5", not Boost's "1.5E0").
std::string NumberText(const boost::json::value& v) {
  if (v.is_int64()) return std::to_string(v.get_int64());
  if (v.is_uint64()) return std::to_string(v.get_uint64());
  return fmt::format("{}", v.get_double());
}

}  // namespace

util::Error JSONTypeError(const boost::json::value& v, const std::string& path, std::string_view expected) {
  if (path.empty())
    return util::Errorf("cannot decode {} into a value of type {}", encoding::KindName(v), expected);
  return util::Errorf("cannot decode {} into field {} of type {}", encoding::KindName(v), path, expected);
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
    std::string shown = NumberText(v);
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

util::Result<boost::json::value> ParseJSON(std::string_view text) { return encoding::ParseJSONValue(text); }

}  // namespace tarvex::config
