#include "cncf/registry/paging.h"

#include "util/strings.h"

namespace tarvex::cncf::registry {

util::Result<std::optional<std::string>> NextPage(std::string_view header, const std::string& base) {
  size_t i = 0;
  while (i < header.size()) {
    size_t open = header.find('<', i);
    if (open == std::string_view::npos) break;
    size_t close = header.find('>', open);
    if (close == std::string_view::npos) break;
    std::string url(header.substr(open + 1, close - open - 1));
    size_t next_link = header.find('<', close);
    std::string_view params = header.substr(
        close + 1, next_link == std::string_view::npos ? std::string_view::npos : next_link - close - 1);
    i = next_link == std::string_view::npos ? header.size() : next_link;
    bool is_next = false;
    for (std::string_view rel : {"rel=\"next\"", "rel=next"}) {
      for (size_t at = 0; (at = params.find(rel.substr(0, 4), at)) != std::string_view::npos; at += 4) {
        if (util::EqualFold(params.substr(at, rel.size()), rel)) is_next = true;
      }
    }
    if (!is_next) continue;
    if (!url.empty() && url.front() == '/') return std::optional<std::string>(url);
    if (url.size() > base.size() && util::EqualFold(std::string_view(url).substr(0, base.size()), base) &&
        url[base.size()] == '/') {
      return std::optional<std::string>(url.substr(base.size()));
    }
    return util::Errorf("the registry's next page {} is not on {}", url, base);
  }
  return std::optional<std::string>();
}

}  // namespace tarvex::cncf::registry
