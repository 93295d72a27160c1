#include "kubeserver/protobuf_body.h"

#include <cstdint>
#include <map>
#include <vector>

#include "kubeserver/api_status.h"
#include "util/base64.h"

namespace tarvex::kubeserver {
namespace json = boost::json;

namespace {

// How one field of a message becomes JSON.
enum class As { kText, kBytes, kBool, kInt, kMessage, kTextMap, kBytesMap, kTexts, kMessages };

struct Message;

struct Field {
  uint32_t number;
  const char* name;
  As as;
  const Message* message = nullptr;
};

struct Message {
  std::vector<Field> fields;
};

// The field numbers of k8s.io/api's generated.proto for the records kept.
const Message kLocalObjectReference{{{1, "name", As::kText}}};
const Message kObjectReference{{{1, "kind", As::kText},
                                {2, "namespace", As::kText},
                                {3, "name", As::kText},
                                {4, "uid", As::kText},
                                {5, "apiVersion", As::kText}}};
const Message kOwnerReference{{{1, "kind", As::kText},
                               {3, "name", As::kText},
                               {4, "uid", As::kText},
                               {5, "apiVersion", As::kText},
                               {6, "controller", As::kBool},
                               {7, "blockOwnerDeletion", As::kBool}}};
const Message kObjectMeta{{{1, "name", As::kText},
                           {2, "generateName", As::kText},
                           {3, "namespace", As::kText},
                           {5, "uid", As::kText},
                           {6, "resourceVersion", As::kText},
                           {11, "labels", As::kTextMap},
                           {12, "annotations", As::kTextMap},
                           {13, "ownerReferences", As::kMessages, &kOwnerReference},
                           {14, "finalizers", As::kTexts}}};
const Message kNamespaceSpec{{{1, "finalizers", As::kTexts}}};
const Message kNamespace{
    {{1, "metadata", As::kMessage, &kObjectMeta}, {2, "spec", As::kMessage, &kNamespaceSpec}}};
const Message kSecret{{{1, "metadata", As::kMessage, &kObjectMeta},
                       {2, "data", As::kBytesMap},
                       {3, "type", As::kText},
                       {4, "stringData", As::kTextMap},
                       {5, "immutable", As::kBool}}};
const Message kConfigMap{{{1, "metadata", As::kMessage, &kObjectMeta},
                          {2, "data", As::kTextMap},
                          {3, "binaryData", As::kBytesMap},
                          {4, "immutable", As::kBool}}};
const Message kServiceAccount{{{1, "metadata", As::kMessage, &kObjectMeta},
                               {2, "secrets", As::kMessages, &kObjectReference},
                               {3, "imagePullSecrets", As::kMessages, &kLocalObjectReference},
                               {4, "automountServiceAccountToken", As::kBool}}};

const Message* KindMessage(const std::string& api_version, const std::string& kind) {
  static const std::map<std::string, const Message*> kinds = {{"v1/Namespace", &kNamespace},
                                                              {"v1/Secret", &kSecret},
                                                              {"v1/ConfigMap", &kConfigMap},
                                                              {"v1/ServiceAccount", &kServiceAccount}};
  auto it = kinds.find(api_version + "/" + kind);
  return it == kinds.end() ? nullptr : it->second;
}

util::Error Malformed(const std::string& why) {
  return StatusError(BadRequest("the body of the request could not be decoded: protobuf: " + why));
}

// One field as it arrives: its number, and its varint or its bytes.
struct Wire {
  uint32_t number = 0;
  int type = 0;
  uint64_t varint = 0;
  std::string_view bytes;
};

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool done() const { return at_ >= data_.size(); }

  util::Result<Wire> Next() {
    TARVEX_ASSIGN_OR_RETURN(uint64_t tag, Varint());
    Wire w;
    w.number = static_cast<uint32_t>(tag >> 3);
    w.type = static_cast<int>(tag & 7);
    if (w.number == 0) return Malformed("field number 0");
    switch (w.type) {
      case 0: {
        TARVEX_ASSIGN_OR_RETURN(w.varint, Varint());
        return w;
      }
      case 1:
        return Skip(w, 8);
      case 5:
        return Skip(w, 4);
      case 2: {
        TARVEX_ASSIGN_OR_RETURN(uint64_t length, Varint());
        if (length > data_.size() - at_) return Malformed("a field runs past the end of its message");
        w.bytes = data_.substr(at_, length);
        at_ += length;
        return w;
      }
      default:
        return Malformed("unsupported wire type " + std::to_string(w.type));
    }
  }

 private:
  util::Result<uint64_t> Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= data_.size()) return Malformed("a number runs past the end of its message");
      auto byte = static_cast<uint8_t>(data_[at_++]);
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    return Malformed("a number longer than ten bytes");
  }

  util::Result<Wire> Skip(Wire w, size_t n) {
    if (n > data_.size() - at_) return Malformed("a field runs past the end of its message");
    at_ += n;
    return w;
  }

  std::string_view data_;
  size_t at_ = 0;
};

util::Result<json::object> Decode(std::string_view data, const Message& message, int depth);

// A map entry: key 1, value 2.
util::Status DecodeEntry(std::string_view data, bool bytes, json::object& into) {
  Reader r(data);
  std::string key;
  std::string value;
  while (!r.done()) {
    TARVEX_ASSIGN_OR_RETURN(Wire w, r.Next());
    if (w.type != 2) continue;
    if (w.number == 1) key = std::string(w.bytes);
    if (w.number == 2) value = std::string(w.bytes);
  }
  into[key] = bytes ? util::Base64Encode(value) : value;
  return util::Ok();
}

util::Status DecodeField(const Field& f, const Wire& w, json::object& out, int depth) {
  bool delimited = w.type == 2;
  switch (f.as) {
    case As::kText:
    case As::kBytes:
      if (!delimited) return Malformed(std::string("field ") + f.name + " is not text");
      if (w.bytes.empty()) return util::Ok();
      out[f.name] = f.as == As::kBytes ? util::Base64Encode(w.bytes) : std::string(w.bytes);
      return util::Ok();
    case As::kBool:
      if (w.type != 0) return Malformed(std::string("field ") + f.name + " is not a boolean");
      out[f.name] = w.varint != 0;
      return util::Ok();
    case As::kInt:
      if (w.type != 0) return Malformed(std::string("field ") + f.name + " is not a number");
      out[f.name] = static_cast<int64_t>(w.varint);
      return util::Ok();
    case As::kTexts:
      if (!delimited) return Malformed(std::string("field ") + f.name + " is not text");
      if (json::value& list = out[f.name]; !list.is_array()) list = json::array();
      out[f.name].as_array().push_back(json::string(w.bytes));
      return util::Ok();
    case As::kTextMap:
    case As::kBytesMap: {
      if (!delimited) return Malformed(std::string("field ") + f.name + " is not a map entry");
      json::value& map = out[f.name];
      if (!map.is_object()) map = json::object();
      return DecodeEntry(w.bytes, f.as == As::kBytesMap, map.as_object());
    }
    case As::kMessage:
    case As::kMessages: {
      if (!delimited) return Malformed(std::string("field ") + f.name + " is not a message");
      TARVEX_ASSIGN_OR_RETURN(json::object inner, Decode(w.bytes, *f.message, depth + 1));
      if (f.as == As::kMessage) {
        if (!inner.empty()) out[f.name] = std::move(inner);
        return util::Ok();
      }
      json::value& list = out[f.name];
      if (!list.is_array()) list = json::array();
      list.as_array().push_back(std::move(inner));
      return util::Ok();
    }
  }
  return util::Ok();
}

util::Result<json::object> Decode(std::string_view data, const Message& message, int depth) {
  if (depth > 8) return Malformed("messages nested too deeply");
  json::object out;
  Reader r(data);
  while (!r.done()) {
    TARVEX_ASSIGN_OR_RETURN(Wire w, r.Next());
    for (const Field& f : message.fields) {
      if (f.number == w.number) {
        TARVEX_RETURN_IF_ERROR(DecodeField(f, w, out, depth));
        break;
      }
    }
  }
  return out;
}

}  // namespace

bool IsProtobufBody(const std::string& content_type) {
  return content_type.substr(0, content_type.find(';')) == kProtobufMediaType;
}

util::Result<json::object> DecodeProtobufBody(std::string_view body) {
  constexpr std::string_view kMagic("k8s\0", 4);
  if (body.substr(0, kMagic.size()) != kMagic)
    return Malformed("the body does not start with the k8s envelope");
  std::string api_version;
  std::string kind;
  std::string_view raw;
  std::string encoding;
  Reader envelope(body.substr(kMagic.size()));
  while (!envelope.done()) {
    TARVEX_ASSIGN_OR_RETURN(Wire w, envelope.Next());
    if (w.type != 2) continue;
    if (w.number == 1) {  // typeMeta
      Reader meta(w.bytes);
      while (!meta.done()) {
        TARVEX_ASSIGN_OR_RETURN(Wire m, meta.Next());
        if (m.type == 2 && m.number == 1) api_version = std::string(m.bytes);
        if (m.type == 2 && m.number == 2) kind = std::string(m.bytes);
      }
    } else if (w.number == 2) {
      raw = w.bytes;
    } else if (w.number == 3) {
      encoding = std::string(w.bytes);
    }
  }
  const Message* message = KindMessage(api_version, kind);
  if (message == nullptr || !encoding.empty()) {
    return StatusError(UnsupportedBodyMediaType(std::string(kProtobufMediaType) + " (" + api_version +
                                                ", Kind=" + kind + ")"));
  }
  TARVEX_ASSIGN_OR_RETURN(json::object object, Decode(raw, *message, 0));
  json::object out{{"apiVersion", api_version}, {"kind", kind}};
  for (auto& field : object) out[field.key()] = std::move(field.value());
  return out;
}

}  // namespace tarvex::kubeserver
