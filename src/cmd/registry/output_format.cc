#include "cmd/registry/output_format.h"

namespace tarvex::cmd::registry {

util::Status outputFormat::Set(const std::string& text) {
  if (text != "json" && text != "yaml" && text != "table" && text != "wide") {
    return util::Error::New("output needs to be one of [json,yaml,table]");
  }
  value_ = text;
  return util::Ok();
}

}  // namespace tarvex::cmd::registry
