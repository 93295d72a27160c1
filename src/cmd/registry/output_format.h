#pragma once

#include <string>
#include <vector>

#include "cli/flags.h"

namespace tarvex::cmd::registry {

// The --output value of list-tags: exactly "json", "yaml", "table" or
// "wide" (the table with each tag's digest). The refusal still names the
// first three, as scripts have matched it.
class outputFormat : public cli::Value {
 public:
  explicit outputFormat(std::string value = "table") : value_(std::move(value)) {}

  std::string String() const override { return value_; }
  util::Status Set(const std::string& text) override;
  std::string Type() const override { return "output"; }
  std::vector<std::string> Choices() const override { return {"json", "yaml", "table", "wide"}; }

 private:
  std::string value_;
};

}  // namespace tarvex::cmd::registry
