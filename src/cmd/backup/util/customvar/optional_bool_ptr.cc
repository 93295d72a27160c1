#include "cmd/backup/util/customvar/optional_bool_ptr.h"

namespace tarvex::cmd::backup::customvar {

std::string OptionalBoolPtr::String() const {
  if (!Value) return "nil";
  return *Value ? "true" : "false";
}

util::Status OptionalBoolPtr::Set(const std::string& text) {
  if (text.find_first_not_of(" \t\n\r\v\f") == std::string::npos) {
    Value.reset();
    return util::Ok();
  }
  TARVEX_ASSIGN_OR_RETURN(auto parsed, cli::ParseBool(text));
  Value = parsed;
  return util::Ok();
}

}  // namespace tarvex::cmd::backup::customvar
