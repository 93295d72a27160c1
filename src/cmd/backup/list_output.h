#pragma once

// How the two list commands print: the aligned table (default), or the
// records as JSON or YAML for scripts.

#include <ostream>
#include <string>
#include <vector>

#include "backup/interface.h"
#include "cli/flags.h"
#include "util/error.h"

namespace tarvex::cmd::backup {

// The --output value: exactly "table", "json" or "yaml".
class listOutputFormat : public cli::Value {
 public:
  std::string String() const override { return value_; }
  util::Status Set(const std::string& text) override;
  std::string Type() const override { return "string"; }
  std::vector<std::string> Choices() const override { return {"table", "json", "yaml"}; }

 private:
  std::string value_ = "table";
};

// NAME STATUS CREATION EXPIRATION, oldest first; times in the local zone.
util::Status printBackups(const tarvex::backup::ListOutput& list, const std::string& format, bool no_headers,
                          std::ostream& out);
// NAME STATUS CREATION COMPLETION.
util::Status printRestores(const tarvex::backup::RestoreListOutput& list, const std::string& format,
                           bool no_headers, std::ostream& out);

}  // namespace tarvex::cmd::backup
