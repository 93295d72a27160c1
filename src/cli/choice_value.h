#pragma once

#include <string>
#include <vector>

#include "cli/flags.h"

namespace tarvex::cli {

// A flag value that is exactly one of a fixed list of words (an output
// format, a connector type). A word outside the list is refused as
// "<what> needs to be one of [a,b,c]", the choices in the order given, which
// is also the order completion offers them in. A word added after a refusal
// text was fixed can be left out of it: `named` counts the choices the
// refusal lists (all of them when 0).
class ChoiceValue : public Value {
 public:
  // type: the word help shows after the flag ("output", "string").
  ChoiceValue(std::vector<std::string> choices, std::string initial, std::string what, std::string type,
              size_t named = 0);

  std::string String() const override { return value_; }
  util::Status Set(const std::string& text) override;
  std::string Type() const override { return type_; }
  std::vector<std::string> Choices() const override { return choices_; }

  const std::string& Get() const { return value_; }

 private:
  std::vector<std::string> choices_;
  std::string value_;
  std::string what_;
  std::string type_;
  size_t named_;
};

}  // namespace tarvex::cli
