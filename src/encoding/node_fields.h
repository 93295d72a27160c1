#pragma once

// Fields of a mapping that are written only when they hold something, the
// way Go's "omitempty" leaves empty fields out of a document.

#include <optional>
#include <string>
#include <vector>

#include "encoding/node.h"

namespace tarvex::encoding {

// A sequence of texts.
Node StringList(const std::vector<std::string>& items);

void SetIfNotEmpty(Node& m, const std::string& key, const std::string& value);
// A sequence of the texts, unless there are none.
void SetIfNotEmpty(Node& m, const std::string& key, const std::vector<std::string>& values);
void SetIfTrue(Node& m, const std::string& key, bool value);
// Present, even empty, is written.
void SetIfPresent(Node& m, const std::string& key, const std::optional<std::string>& value);

}  // namespace tarvex::encoding
