#include "kube/path_segment.h"

#include "util/go_quote.h"

namespace tarvex::kube {
namespace {

// As Go prints a []string with %v: "[a b]".
std::string goList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : " ") + items[i];
  return out + "]";
}

util::Status check(const char* what, std::string_view value) {
  auto reasons = IsValidPathSegmentName(value);
  if (reasons.empty()) return util::Ok();
  return util::Errorf("invalid {} {}: {}", what, util::GoQuote(value), goList(reasons));
}

}  // namespace

std::vector<std::string> IsValidPathSegmentName(std::string_view name) {
  for (std::string_view whole : {".", ".."}) {
    if (name == whole) return {"may not be '" + std::string(whole) + "'"};
  }
  std::vector<std::string> out;
  for (char part : {'/', '%'}) {
    if (name.find(part) != std::string_view::npos)
      out.push_back(std::string("may not contain '") + part + "'");
  }
  return out;
}

util::Status ValidatePathSegments(std::string_view ns, std::string_view name, std::string_view subresource) {
  TARVEX_RETURN_IF_ERROR(check("namespace", ns));
  TARVEX_RETURN_IF_ERROR(check("resource name", name));
  return check("subresource", subresource);
}

}  // namespace tarvex::kube
