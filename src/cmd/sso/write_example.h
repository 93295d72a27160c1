#pragma once

#include <ostream>
#include <string_view>

#include "util/error.h"

namespace tarvex::cmd::sso {

// Writes text unchanged to out; a failure gives "error writing output: %w".
util::Status writeExample(std::ostream& out, std::string_view text);

}  // namespace tarvex::cmd::sso
