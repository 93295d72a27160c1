#pragma once

// The Manifest as a document tree, in its YAML form and in its JSON form.
// The two differ in which empty fields they leave out and in a few keys
// ("CjkOcr" / "EnableCjkOcr", "sqlconnectionstring" / "SQLConnectionString").

#include "apis/manifest.h"
#include "encoding/node.h"

namespace tarvex::apis {

encoding::Node ManifestToYAMLNode(const Manifest& manifest);
encoding::Node ManifestToJSONNode(const Manifest& manifest);

// One product's record in the JSON form (a null node for a record of no
// known product).
encoding::Node ProductToJSONNode(const Product& product);

}  // namespace tarvex::apis
