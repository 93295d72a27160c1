#include "cmd/manifest/output_format.h"

namespace tarvex::cmd::manifest {

util::Status outputFormat::Set(const std::string& text) {
  if (text != "json" && text != "yaml" && text != "values") {
    return util::Errorf("output needs to be one of [{},{},{}]", "json", "yaml", "values");
  }
  value_ = text;
  return util::Ok();
}

}  // namespace tarvex::cmd::manifest
