#pragma once

#include <string>

#include "cli/choice_value.h"

namespace tarvex::cmd::registry {

// The --output value of list-tags: exactly "json", "yaml", "table" or
// "wide" (the table with each tag's digest). The refusal still names the
// first three, as scripts have matched it.
class outputFormat : public cli::ChoiceValue {
 public:
  explicit outputFormat(std::string value = "table")
      : ChoiceValue({"json", "yaml", "table", "wide"}, std::move(value), "output", "output", 3) {}
};

}  // namespace tarvex::cmd::registry
