// The release image manifest of registry validate and cleanup: a JSON object
// of groups of image references.

#include "cncf/registry/image_manifest.h"
#include "fuzz/driver.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"\"ondemand\": [", "\"core\": [", "\"tarvex/api:1.2\"", "\"tarvex/web\"", "\"a:b:c\"", "\":\""};
}

void FuzzOne(std::string_view input) {
  auto entries = cncf::registry::unmarshallUnstructured(input);
  if (entries.ok()) cncf::registry::augmentManifestList(*entries);
}

}  // namespace tarvex::fuzz
