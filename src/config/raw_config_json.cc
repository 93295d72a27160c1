#include "config/raw_config_json.h"

#include <type_traits>

#include "config/json_decode.h"
#include "config/raw_config_fields.h"

namespace tarvex::config {

using boost::json::value;

// Every record of the file decodes through its field list.
template <FieldRecord Record>
util::Status DecodeInto(const value& v, Record& out, const std::string& path) {
  RecordDecoder decoder(v, path);
  decoder.Reserve(FieldCount<Record>());
  ForEachField<Record>([&](const auto& field) { decoder.Field(field.key, out.*field.member); });
  return decoder.Run();
}

namespace {

template <class T>
void CollectUnknownKeys(const value& v, const std::string& path, std::vector<std::string>& unknown);

// The keys of a record's object that no field takes, then those inside the
// fields that are records themselves.
template <FieldRecord Record>
void CollectUnknownRecordKeys(const value& v, const std::string& path, std::vector<std::string>& unknown) {
  RecordDecoder decoder(v, path);
  decoder.Reserve(FieldCount<Record>());
  ForEachField<Record>([&](const auto& field) {
    using T = typename std::decay_t<decltype(field)>::Type;
    decoder.Bind(field.key, [&unknown](const value& fv, const std::string& fpath) {
      CollectUnknownKeys<T>(fv, fpath, unknown);
      return util::Ok();
    });
  });
  decoder.OnUnknownKey([&unknown](const std::string& key_path) { unknown.push_back(key_path); });
  (void)decoder.Run();  // the value has decoded already; nothing here can fail
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
void CollectUnknownKeys(const value& v, const std::string& path, std::vector<std::string>& unknown) {
  if constexpr (FieldRecord<T>) {
    CollectUnknownRecordKeys<T>(v, path, unknown);
  } else if constexpr (IsOptional<T>::value) {
    CollectUnknownKeys<typename T::value_type>(v, path, unknown);
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array()) return;
    const auto& items = v.get_array();
    for (size_t i = 0; i < items.size(); ++i) {
      CollectUnknownKeys<typename T::value_type>(items[i], path + "[" + std::to_string(i) + "]", unknown);
    }
  }
}

}  // namespace

util::Result<RawConfig> DecodeRawConfig(std::string_view text, std::vector<std::string>* unknownKeys) {
  auto parsed = ParseJSON(text);
  if (!parsed.ok()) return util::Wrapf(parsed.error(), "failed to unmarshall data: {}");
  RawConfig out;
  auto decoded = DecodeInto(*parsed, out, "");
  if (!decoded.ok()) return util::Wrapf(decoded.error(), "failed to unmarshall data: {}");
  if (unknownKeys != nullptr) CollectUnknownKeys<RawConfig>(*parsed, "", *unknownKeys);
  return out;
}

}  // namespace tarvex::config
