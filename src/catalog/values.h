#pragma once

// Helpers of the values writers: the two kinds of paths they write and the
// debug entries around each writer.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "apis/product.h"
#include "extensions/handlers.h"

namespace tarvex::catalog {

// global.applications.apps.<application>.enabled = true
extensions::ValuePath AppEnabled(std::string_view application);
// global.userInputs.<keys...> = value
extensions::ValuePath UserInput(std::initializer_list<std::string_view> keys, encoding::Node value);
// global.userInputs.<keys...> = Base64 of a secret (connection strings, keys).
extensions::ValuePath EncodedUserInput(std::initializer_list<std::string_view> keys, std::string_view secret);

// "writing values for %q", with the record (without secrets) under the
// product name.
void LogWriting(const apis::Product& product);
// "wrote %q values", with the paths (never the values) under "cli".
void LogWrote(std::string_view product, const std::vector<extensions::ValuePath>& paths);

}  // namespace tarvex::catalog
