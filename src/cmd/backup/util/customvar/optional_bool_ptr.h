#pragma once

// A three-state flag value: absent, true or false. "--flag=" (empty, or
// blanks only) makes it absent, so that Velero decides; the other values are
// Go's boolean spellings. Anything else, "auto" included, is refused.

#include <optional>
#include <string>

#include "cli/flags.h"

// Not ...::util::customvar: a namespace named util inside cmd::backup would
// hide tarvex::util from the whole command group.
namespace tarvex::cmd::backup::customvar {

class OptionalBoolPtr : public cli::Value {
 public:
  OptionalBoolPtr() = default;
  explicit OptionalBoolPtr(std::optional<bool> v) : Value(v) {}

  // "nil", "true" or "false".
  std::string String() const override;
  util::Status Set(const std::string& text) override;
  std::string Type() const override { return "optionalBoolPtr"; }
  // A copy: callers never hold the flag's own storage.
  std::optional<bool> GetBoolPtr() const { return Value; }

  std::optional<bool> Value;
};

}  // namespace tarvex::cmd::backup::customvar
