#include "util/error_list.h"

#include <algorithm>
#include <string>

namespace tarvex::util {

Status Aggregate(const ErrorList& errors) {
  if (errors.empty()) return Ok();
  std::vector<std::string> texts;
  for (const Error& e : errors) {
    std::string text = e.Message();
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
  }
  if (texts.size() == 1) return errors.front();
  std::string joined = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += ", ";
    joined += texts[i];
  }
  joined += "]";
  return Error::New(std::move(joined));
}

}  // namespace tarvex::util
