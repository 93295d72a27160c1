// The cluster configuration file: JSON decoded into RawConfig.

#include "config/raw_config_json.h"
#include "fuzz/driver.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"\"enabled\": ", "\"tandrel\": {", "\"platform\": {",  "\"port\": ",
          "\"infra\": {",  "2147483648",     "\"cogcenter\": {", "\"external_object_storage\": {",
          "\"ENABLED\": "};
}

void FuzzOne(std::string_view input) { (void)config::DecodeRawConfig(input); }

}  // namespace tarvex::fuzz
