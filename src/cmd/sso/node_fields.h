#pragma once

// Fields of the generated records, written only when they hold something.

#include <string>
#include <vector>

#include "encoding/node.h"

namespace tarvex::cmd::sso {

void SetText(encoding::Node& n, const std::string& key, const std::string& value);
void SetTexts(encoding::Node& n, const std::string& key, const std::vector<std::string>& values);

}  // namespace tarvex::cmd::sso
