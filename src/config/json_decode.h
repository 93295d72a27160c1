#pragma once

// Decoding of JSON records the forgiving way the configuration file needs:
// keys match without regard to case (an exact match wins), unknown keys are
// ignored, null leaves a plain value as it was and clears an optional one,
// and a value of the wrong type fails with a text naming the key's path and
// the expected type.
//
//   util::Status DecodeInto(const boost::json::value& v, RawFoo& out, const std::string& path) {
//     return RecordDecoder(v, path).Field("enabled", out.Enabled).Field("name", out.Name).Run();
//   }
//
// Record overloads of DecodeInto live beside their record's namespace so
// that the optional and list templates find them.

#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarvex::config {

// "cannot decode <kind> into field <path> of type <expected>".
util::Error JSONTypeError(const boost::json::value& v, const std::string& path, std::string_view expected);

// Plain values: null leaves the value unchanged.
util::Status DecodeInto(const boost::json::value& v, std::string& out, const std::string& path);
util::Status DecodeInto(const boost::json::value& v, bool& out, const std::string& path);
// Only integers that fit in 32 signed bits.
util::Status DecodeInto(const boost::json::value& v, int32_t& out, const std::string& path);

// Null clears the optional; anything else decodes into it, into the value
// already held if there is one.
template <class T>
util::Status DecodeInto(const boost::json::value& v, std::optional<T>& out, const std::string& path) {
  if (v.is_null()) {
    out.reset();
    return util::Ok();
  }
  if (!out.has_value()) out.emplace();
  return DecodeInto(v, *out, path);
}

// Null clears the list; a null element decodes as the element's zero value.
template <class T>
util::Status DecodeInto(const boost::json::value& v, std::vector<T>& out, const std::string& path) {
  if (v.is_null()) {
    out.clear();
    return util::Ok();
  }
  if (!v.is_array()) return JSONTypeError(v, path, "array");
  const auto& array = v.get_array();
  std::vector<T> items(array.size());
  for (size_t i = 0; i < array.size(); ++i) {
    TARVEX_RETURN_IF_ERROR(DecodeInto(array[i], items[i], path + "[" + std::to_string(i) + "]"));
  }
  out = std::move(items);
  return util::Ok();
}

// Binds the keys of one JSON object to the fields of a record.
class RecordDecoder {
 public:
  // path names the record in error texts ("" for the document itself).
  RecordDecoder(const boost::json::value& v, std::string path) : value_(v), path_(std::move(path)) {}

  using Action = std::function<util::Status(const boost::json::value&, const std::string&)>;

  // Room for n fields, when the caller knows how many it binds.
  RecordDecoder& Reserve(size_t n) {
    fields_.reserve(n);
    return *this;
  }

  template <class F>
  RecordDecoder& Field(std::string_view key, F& target) {
    return Bind(key, [&target](const boost::json::value& v, const std::string& path) {
      return DecodeInto(v, target, path);
    });
  }

  // Runs action on the value of key, with the key's path.
  RecordDecoder& Bind(std::string_view key, Action action) {
    fields_.push_back({key, std::move(action)});
    return *this;
  }

  // Called with the path of each key no field takes ("tandrel.x", the key as
  // the document spells it); such keys are otherwise ignored.
  RecordDecoder& OnUnknownKey(std::function<void(const std::string& path)> report) {
    on_unknown_ = std::move(report);
    return *this;
  }

  // Decodes every known key of the object, in document order. Null is an
  // absent record; anything but an object fails.
  util::Status Run() const;

 private:
  struct Binding {
    std::string_view key;
    Action decode;
  };
  const Binding* Find(std::string_view key) const;

  const boost::json::value& value_;
  std::string path_;
  std::vector<Binding> fields_;
  std::function<void(const std::string&)> on_unknown_;
};

// Parses one complete JSON document as Go reads it (encoding/json_syntax.h):
// trailing data and empty input fail.
util::Result<boost::json::value> ParseJSON(std::string_view text);

}  // namespace tarvex::config
