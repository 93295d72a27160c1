#include "transport/error_body.h"

#include <fmt/format.h>

#include "transport/http_client.h"

namespace tarvex::transport {

std::string CutText(std::string_view text, size_t max, int64_t unread) {
  if (text.size() <= max && unread == 0) return std::string(text);
  size_t cut = std::min(max, text.size());
  // Back to the start of a UTF-8 sequence, so the cut leaves no broken one.
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  uint64_t more = text.size() - cut;
  if (unread > 0) more += static_cast<uint64_t>(unread);
  if (unread < 0 && more == 0) more = 1;  // the client stopped before the end
  return fmt::format("{}... ({}{} more bytes)", text.substr(0, cut), unread < 0 ? "at least " : "", more);
}

std::string ErrorBodyText(const Response& response, size_t max) {
  return CutText(response.Body, max, response.BodyLeft);
}

}  // namespace tarvex::transport
