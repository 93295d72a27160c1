#include "encoding/json_reader.h"

#include "encoding/json_syntax.h"
#include "encoding/json_value.h"

namespace tarvex::encoding {

util::Result<Node> ParseJSON(std::string_view text) {
  auto value = ParseJSONValue(text);
  if (!value.ok()) return value.error();
  return FromJSONValue(*value);
}

}  // namespace tarvex::encoding
