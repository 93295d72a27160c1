#pragma once

// What may go into a request header. Values come from kubeconfig files,
// exec plugins and flags: a CR or LF in one would let it add headers of its
// own, so such values are refused before anything is sent, as Go's client
// refuses them.

#include <string_view>

#include "util/error.h"

namespace tarvex::transport {

// The longest value the request writer can hold.
inline constexpr size_t kMaxHeaderValueBytes = 65533;

// A field name must be an HTTP token; a value may hold no control character
// but the tab. The error names the field, never its value (it may be a
// token): `net/http: invalid header field value for "Authorization"`.
util::Status CheckHeaderField(std::string_view name, std::string_view value);

}  // namespace tarvex::transport
