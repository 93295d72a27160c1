#include "cli/choice_value.h"

#include <algorithm>
#include <utility>

namespace tarvex::cli {

ChoiceValue::ChoiceValue(std::vector<std::string> choices, std::string initial, std::string what,
                         std::string type, size_t named)
    : choices_(std::move(choices)),
      value_(std::move(initial)),
      what_(std::move(what)),
      type_(std::move(type)),
      named_(named == 0 || named > choices_.size() ? choices_.size() : named) {}

util::Status ChoiceValue::Set(const std::string& text) {
  if (std::find(choices_.begin(), choices_.end(), text) == choices_.end()) {
    std::string list;
    for (size_t i = 0; i < named_; ++i) list += (list.empty() ? "" : ",") + choices_[i];
    return util::Error::New(what_ + " needs to be one of [" + list + "]");
  }
  value_ = text;
  return util::Ok();
}

}  // namespace tarvex::cli
