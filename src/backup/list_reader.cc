#include "backup/list_reader.h"

#include <boost/json/basic_parser_impl.hpp>

#include "kube/picked_fields_handler.h"

namespace tarvex::backup {
namespace {

using boost::json::string_view;
using error_code = boost::system::error_code;

// Follows where in the list document the parser is, and keeps the wanted
// strings of each element of "items".
class ListHandler : public kube::PickedFieldsHandler<ListHandler> {
 public:
  std::vector<listedObject> objects;

 private:
  friend class kube::PickedFieldsHandler<ListHandler>;

  // Where a container sits: 0 the document, 1 a top-level field, 2 an
  // element of "items", 3 a field of that element.
  enum Place { kOther, kItems, kItem, kMetadata, kStatus };

  bool Open(bool array, error_code&) {
    Place parent = stack_.empty() ? kOther : stack_.back();
    Place place = kOther;
    if (stack_.size() == 1 && array && current_key_ == "items") place = kItems;
    if (parent == kItems && !array) {
      place = kItem;
      objects.emplace_back();
    }
    if (parent == kItem && !array)
      place = current_key_ == "metadata" ? kMetadata : current_key_ == "status" ? kStatus : kOther;
    stack_.push_back(place);
    current_key_.clear();
    return true;
  }
  bool Close() {
    stack_.pop_back();
    current_key_.clear();
    return true;
  }
  // The field the string being read goes into, or nullptr.
  std::string* Wanted() {
    if (stack_.empty()) return nullptr;
    Place here = stack_.back();
    if (here != kMetadata && here != kStatus) return nullptr;
    listedObject& o = objects.back();
    const std::string& k = current_key_;
    if (here == kMetadata) {
      if (k == "name") return &o.name;
      if (k == "creationTimestamp") return &o.creationTimestamp;
      return nullptr;
    }
    if (k == "phase") return &o.phase;
    if (k == "startTimestamp") return &o.startTimestamp;
    if (k == "expiration") return &o.expiration;
    if (k == "completionTimestamp") return &o.completionTimestamp;
    return nullptr;
  }

  std::vector<Place> stack_;
};

}  // namespace

struct listReader::Impl {
  boost::json::basic_parser<ListHandler> parser{boost::json::parse_options()};
  error_code ec;
};

listReader::listReader() : impl_(std::make_unique<Impl>()) {}
listReader::~listReader() = default;

namespace {
bool jsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

bool listReader::Feed(std::string_view piece) {
  if (impl_->ec) return false;
  // Once the document is whole the parser takes no more; what it left is
  // judged here, so that "{}]..." is refused however its bytes arrive.
  size_t used = 0;
  if (!impl_->parser.done()) used = impl_->parser.write_some(true, piece.data(), piece.size(), impl_->ec);
  if (impl_->ec) return false;
  for (char c : piece.substr(used)) {
    if (!jsonSpace(c)) {
      impl_->ec = boost::json::error::extra_data;
      return false;
    }
  }
  return true;
}

util::Result<std::vector<listedObject>> listReader::Finish() {
  if (!impl_->ec && !impl_->parser.done()) impl_->parser.write_some(false, nullptr, 0, impl_->ec);
  if (impl_->ec) return util::Errorf("cannot decode the list: {}", impl_->ec.message());
  if (!impl_->parser.done()) return util::Error::New("cannot decode the list: unexpected end of input");
  return std::move(impl_->parser.handler().objects);
}

util::Result<std::vector<listedObject>> listObjects(const kube::ResourceClient& resource) {
  listReader reader;
  auto st = resource.ListStream({}, [&](std::string_view piece) { return reader.Feed(piece); });
  // A body the reader refused ends the request early, as a success.
  auto read = reader.Finish();
  if (!st.ok()) return st.error();
  return read;
}

}  // namespace tarvex::backup
