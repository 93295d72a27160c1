#pragma once

// How the health commands print their report: one line per finding (the
// default), or the findings as a JSON or YAML document for scripts and
// monitoring jobs.

#include <ostream>
#include <string>
#include <vector>

#include "cli/choice_value.h"
#include "health/report.h"
#include "util/error.h"

namespace tarvex::cmd::health {

// The --output value: exactly "text", "json" or "yaml".
class reportOutputFormat : public cli::ChoiceValue {
 public:
  reportOutputFormat() : ChoiceValue({"text", "json", "yaml"}, "text", "output", "string") {}
};

// "text": the report's own lines (write errors ignored, as ever). "json" and
// "yaml": {"results": [{"name", "status", "description", and "nodes",
// "pods", "deployments" where the probe names the failing ones}]}; a write
// failure is "unable to write JSON output: ..." (or YAML).
util::Status printReport(const tarvex::health::Report& report, const std::string& format, std::ostream& out);

}  // namespace tarvex::cmd::health
