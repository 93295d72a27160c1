// A registry's error answer as it becomes a message: read as its error
// document or quoted as a body, and never longer than a few KiB.

#include "cncf/registry/registry_error.h"
#include "fuzz/driver.h"
#include "transport/error_body.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"{\"errors\":[", "{\"code\":", "\"message\":", "\"detail\":", "\"MANIFEST_UNKNOWN\"",
          "null",          "[1,2]",      "\\u0000",      "\\ud800",     "<html>"};
}

void FuzzOne(std::string_view input) {
  const std::string url = "https://127.0.0.1:5000/v2/app/manifests/1";
  for (int64_t left : {int64_t{0}, int64_t{-1}, int64_t{1} << 40}) {
    for (int status : {404, 500, 418}) {
      util::Error err = cncf::registry::NewRegistryError(left ? "GET" : "HEAD", url, status, input, left);
      // The prefix, a status line, the quoted text and its count.
      if (err.Message().size() > url.size() + transport::kErrorTextBytes + 200)
        Fail("an error text longer than the cut");
      if (err.As<cncf::registry::RegistryError>() == nullptr) Fail("the error lost its status");
    }
  }
  std::string cut = transport::CutText(input, 100);
  if (cut.size() > 100 + 40) Fail("a cut text longer than its bound");
  if (input.size() <= 100 && cut != input) Fail("a text within the bound was changed");
}

}  // namespace tarvex::fuzz
