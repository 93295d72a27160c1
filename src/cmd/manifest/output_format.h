#pragma once

#include "cli/choice_value.h"

namespace tarvex::cmd::manifest {

// The --output value of render: exactly "json", "yaml" or "values".
class outputFormat : public cli::ChoiceValue {
 public:
  outputFormat() : ChoiceValue({"json", "yaml", "values"}, "yaml", "output", "output") {}
};

}  // namespace tarvex::cmd::manifest
