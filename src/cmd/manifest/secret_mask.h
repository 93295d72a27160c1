#pragma once

// Diffs get pasted into tickets and CI logs, so the values that carry
// secrets (connection strings, storage keys, the metering key) are written
// masked, as kubectl diff does for a Secret's data: "***" where both sides
// hold the same value, "*** (before)" on the live side and "*** (after)" on
// the desired side where they differ, so that a change still shows. Empty
// values stay empty: they hide nothing.

#include "encoding/node.h"

namespace tarvex::cmd::manifest {

// Masks, in place, the YAML trees of the live and the desired Manifest.
void maskSecrets(encoding::Node& live, encoding::Node& desired);

}  // namespace tarvex::cmd::manifest
