#include "encoding/json_reader.h"

#include "encoding/json_syntax.h"
#include "encoding/json_value.h"

namespace tarvex::encoding {

util::Result<Node> ParseJSON(std::string_view text) {
  TARVEX_ASSIGN_OR_RETURN(auto value, ParseJSONValue(text));
  return FromJSONValue(value);
}

}  // namespace tarvex::encoding
