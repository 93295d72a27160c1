#pragma once

// Reads a document tree into a values record the way the charts' own Go
// readers do: keys are exact, unknown keys are ignored anywhere, null leaves
// a field at its zero value, and a value of the wrong kind is an error
// ("cannot unmarshal !!str `abc` into bool at testferro.enabled").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::argo::schemas {

class ValuesDecoder {
 public:
  // node is a mapping, or null for an empty one. The first error of this
  // decoder and of every decoder below it is kept; later reads do nothing.
  // With known, every value read is also copied there under its key, so
  // that known ends up holding what the record took from node and nothing
  // else.
  explicit ValuesDecoder(const encoding::Node& node, std::string path = "", encoding::Node* known = nullptr);

  // Reads nothing but notes in keys every key the record's fields ask for,
  // as a tree with null leaves (one item for a list of mappings): the
  // record's keys, whatever a text holds.
  static ValuesDecoder Listing(encoding::Node* keys);

  ValuesDecoder& Text(const char* key, std::string& out);
  ValuesDecoder& Bool(const char* key, bool& out);
  ValuesDecoder& Int(const char* key, int64_t& out);
  ValuesDecoder& TextList(const char* key, std::vector<std::string>& out);

  // A nested mapping, read by fields(ValuesDecoder&).
  template <class F>
  ValuesDecoder& Map(const char* key, F&& fields) {
    if (listing_) {
      encoding::Node sub = encoding::Node::Mapping();
      ValuesDecoder child(empty(), pathOf(key), error_, &sub, true);
      fields(child);
      known_->Set(key, std::move(sub));
      return *this;
    }
    if (const encoding::Node* n = mapping(key)) {
      encoding::Node sub = encoding::Node::Mapping();
      ValuesDecoder child(*n, pathOf(key), error_, known_ != nullptr ? &sub : nullptr);
      fields(child);
      if (known_ != nullptr) known_->Set(key, std::move(sub));
    }
    return *this;
  }

  // A sequence of mappings, each read by fields(ValuesDecoder&, T&).
  template <class T, class F>
  ValuesDecoder& MapList(const char* key, std::vector<T>& out, F&& fields) {
    if (listing_) {
      encoding::Node sub = encoding::Node::Mapping();
      ValuesDecoder child(empty(), pathOf(key), error_, &sub, true);
      T item{};
      fields(child, item);
      encoding::Node items = encoding::Node::Sequence();
      items.Append(std::move(sub));
      known_->Set(key, std::move(items));
      return *this;
    }
    const encoding::Node* n = sequence(key);
    if (n == nullptr) return *this;
    std::vector<T> items;
    encoding::Node known_items = encoding::Node::Sequence();
    for (size_t i = 0; i < n->Items().size(); ++i) {
      const encoding::Node& item = n->Items()[i];
      std::string at = pathOf(key) + "[" + std::to_string(i) + "]";
      if (!item.IsNull() && item.kind() != encoding::Node::Kind::Mapping) {
        fail(item, "a mapping", at);
        return *this;
      }
      encoding::Node sub = encoding::Node::Mapping();
      ValuesDecoder child(item, at, error_, known_ != nullptr ? &sub : nullptr);
      fields(child, items.emplace_back());
      known_items.Append(std::move(sub));
    }
    if (!failed()) out = std::move(items);
    if (known_ != nullptr) known_->Set(key, std::move(known_items));
    return *this;
  }

  // The first error, or nothing.
  std::optional<util::Error> Error() const { return *error_; }

 private:
  ValuesDecoder(const encoding::Node& node, std::string path,
                std::shared_ptr<std::optional<util::Error>> error, encoding::Node* known,
                bool listing = false)
      : node_(node), path_(std::move(path)), error_(std::move(error)), known_(known), listing_(listing) {}

  static const encoding::Node& empty();
  // In a listing, notes key and tells the field to read nothing.
  bool listed(const char* key);

  bool failed() const { return error_->has_value(); }
  std::string pathOf(const char* key) const;
  // The value at key when it is there, not null and no error came before.
  const encoding::Node* present(const char* key) const;
  const encoding::Node* mapping(const char* key);
  const encoding::Node* sequence(const char* key);
  void fail(const encoding::Node& value, const char* want, const std::string& at);
  // Copies a value read into known_, if there is one.
  void note(const char* key, const encoding::Node& value);

  const encoding::Node& node_;
  std::string path_;
  std::shared_ptr<std::optional<util::Error>> error_;
  encoding::Node* known_ = nullptr;
  bool listing_ = false;
};

}  // namespace tarvex::argo::schemas
