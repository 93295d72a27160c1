#pragma once

// The text of an error answer as it goes into a message: a server may send
// any amount, and a message quotes only its beginning.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex::transport {

struct Response;

// How much of a server's error text a message quotes.
inline constexpr size_t kErrorTextBytes = 4096;

// text when it fits in max bytes; otherwise its first max bytes (never
// splitting a UTF-8 sequence) and "... (N more bytes)", where N counts what
// was cut here and the `unread` bytes that were never read. An unread count
// of -1 (unknown) reads "... (at least N more bytes)".
std::string CutText(std::string_view text, size_t max = kErrorTextBytes, int64_t unread = 0);

// The body of an error answer for a message: cut as CutText cuts it, the
// bytes that the client left unread counted too.
std::string ErrorBodyText(const Response& response, size_t max = kErrorTextBytes);

}  // namespace tarvex::transport
