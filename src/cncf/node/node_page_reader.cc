/*
 * Parses a node list incrementally with Boost.JSON, storing just the wanted strings. Feed pushes
 * text into the parser, whose PageHandler keeps a stack of places: Open pushes one for each object
 * or array, Close pops it, and Wanted uses the top of the stack and the current key to choose
 * where a string goes. Finish ends the input and yields the continue token or the error.
 */
#include "cncf/node/node_page_reader.h"

#include <boost/json/basic_parser_impl.hpp>

#include "kube/picked_fields_handler.h"

namespace tarvex::cncf::node {
namespace {

using boost::json::string_view;
using error_code = boost::system::error_code;

// Follows where in the list document the parser is: the list's metadata,
// and in each element of "items" its metadata and the elements of
// status.conditions.
class PageHandler : public kube::PickedFieldsHandler<PageHandler> {
 public:
  explicit PageHandler(std::vector<NodeInfo>* nodes) : nodes_(nodes) {}

  std::vector<NodeInfo>* nodes_;
  std::string continue_token;
  bool metadata_read = false;

 private:
  friend class kube::PickedFieldsHandler<PageHandler>;

  // kOther marks a container of no interest; whatever is nested in it becomes kOther too, so
  // spec.metadata.name is not taken for the node's name.
  enum Place { kOther, kList, kListMetadata, kItems, kItem, kItemMetadata, kStatus, kConditions, kCondition };

  bool Open(bool array, error_code& ec) {
    Place place = kOther;
    if (stack_.empty()) {
      if (array) {
        ec = boost::json::error::not_object;
        return false;
      }
      place = kList;
    } else {
      switch (stack_.back()) {
        case kList:
          if (array && current_key_ == "items") place = kItems;
          if (!array && current_key_ == "metadata") place = kListMetadata;
          break;
        case kItems:
          if (!array) {
            place = kItem;
            // The node is added when its object opens, so that nodes_->back() is the current one
            // whether metadata or status comes first.
            nodes_->emplace_back();
          }
          break;
        case kItem:
          if (!array && current_key_ == "metadata") place = kItemMetadata;
          if (!array && current_key_ == "status") place = kStatus;
          break;
        case kStatus:
          if (array && current_key_ == "conditions") place = kConditions;
          break;
        case kConditions:
          if (!array) {
            place = kCondition;
            // Otherwise a condition lacking a field would keep the value of the one before it.
            type_.clear();
            status_.clear();
          }
          break;
        default:
          break;
      }
    }
    // Pushed for unwanted containers too, since each Close pops one entry.
    stack_.push_back(place);
    current_key_.clear();
    return true;
  }
  bool Close() {
    // Only the Ready condition is kept: it is all the checker reads.
    if (stack_.back() == kCondition && type_ == "Ready")
      nodes_->back().Conditions.push_back({std::move(type_), std::move(status_)});
    // Set when the metadata object ends, not when the token is read, so a list without a continue
    // field also counts as known, with an empty token.
    if (stack_.back() == kListMetadata) metadata_read = true;
    stack_.pop_back();
    current_key_.clear();
    return true;
  }
  // The field the string being read goes into, or nullptr.
  std::string* Wanted() {
    if (stack_.empty()) return nullptr;
    switch (stack_.back()) {
      case kListMetadata:
        return current_key_ == "continue" ? &continue_token : nullptr;
      case kItemMetadata:
        return current_key_ == "name" ? &nodes_->back().Name : nullptr;
      case kCondition:
        return current_key_ == "type" ? &type_ : current_key_ == "status" ? &status_ : nullptr;
      default:
        return nullptr;
    }
  }

  std::vector<Place> stack_;
  std::string type_;
  std::string status_;
};

}  // namespace

struct nodePageReader::Impl {
  explicit Impl(std::vector<NodeInfo>* nodes) : parser(boost::json::parse_options(), nodes) {}
  boost::json::basic_parser<PageHandler> parser;
  error_code ec;
  bool fed = false;
};

nodePageReader::nodePageReader(std::vector<NodeInfo>* nodes) : impl_(std::make_unique<Impl>(nodes)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
nodePageReader::~nodePageReader() = default;

bool nodePageReader::Feed(std::string_view piece) {
  // An error is final: the parser gets no more text and later calls return false as well.
  if (impl_->ec) return false;
  if (piece.empty()) return true;
  impl_->fed = true;
  impl_->parser.write_some(true, piece.data(), piece.size(), impl_->ec);
  return !impl_->ec;
}

bool nodePageReader::TokenKnown() const { return impl_->parser.handler().metadata_read; }

const std::string& nodePageReader::Token() const { return impl_->parser.handler().continue_token; }

util::Result<std::string> nodePageReader::Finish() {
  // An empty body (204 No Content) is a page without nodes.
  if (!impl_->fed && !impl_->ec) return std::string();
  // Telling the parser that no more follows turns a cut-off document into an error.
  if (!impl_->ec) impl_->parser.write_some(false, nullptr, 0, impl_->ec);
  if (impl_->ec) return util::Errorf("cannot decode the node list: {}", impl_->ec.message());
  if (!impl_->parser.done()) return util::Error::New("cannot decode the node list: unexpected end of input");
  // Moves the token out, so Token must be read before Finish.
  return std::move(impl_->parser.handler().continue_token);
}

}  // namespace tarvex::cncf::node
