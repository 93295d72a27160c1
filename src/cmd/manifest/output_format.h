#pragma once

#include <string>
#include <vector>

#include "cli/flags.h"

namespace tarvex::cmd::manifest {

// The --output value of render: exactly "json", "yaml" or "values".
class outputFormat : public cli::Value {
 public:
  explicit outputFormat(std::string value = "yaml") : value_(std::move(value)) {}

  std::string String() const override { return value_; }
  util::Status Set(const std::string& text) override;
  std::string Type() const override { return "output"; }
  std::vector<std::string> Choices() const override { return {"json", "yaml", "values"}; }

 private:
  std::string value_;
};

}  // namespace tarvex::cmd::manifest
