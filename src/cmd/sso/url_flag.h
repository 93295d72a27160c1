#pragma once

#include <string_view>

#include "util/error.h"

namespace tarvex::cmd::sso {

// The value of a URL flag must be an http or https URL with a host: Dex
// takes --dex-url as its issuer and Argo CD looks that issuer up, and both
// refuse "dex.example.com" or "dex.example.com:5556" only once deployed.
// The error names the flag.
util::Status CheckURLFlag(std::string_view flag, std::string_view value);

}  // namespace tarvex::cmd::sso
