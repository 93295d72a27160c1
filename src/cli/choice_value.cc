#include "cli/choice_value.h"

#include <algorithm>
#include <utility>

namespace tarvex::cli {

ChoiceValue::ChoiceValue(std::vector<std::string> choices, std::string initial, std::string what,
                         std::string type)
    : choices_(std::move(choices)),
      value_(std::move(initial)),
      what_(std::move(what)),
      type_(std::move(type)) {}

util::Status ChoiceValue::Set(const std::string& text) {
  if (std::find(choices_.begin(), choices_.end(), text) == choices_.end()) {
    std::string list;
    for (const auto& c : choices_) list += (list.empty() ? "" : ",") + c;
    return util::Error::New(what_ + " needs to be one of [" + list + "]");
  }
  value_ = text;
  return util::Ok();
}

}  // namespace tarvex::cli
