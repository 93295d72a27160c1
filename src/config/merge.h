#pragma once

// Merging a later configuration record L into an earlier one E, in place:
// - an optional section: L absent keeps E, E absent takes L whole, both
//   present merge field by field;
// - an optional boolean: L's value whenever L has one (true or false);
// - a plain boolean: always L's (the enclosing section exists on both sides);
// - a plain text: L's when not empty;
// - an optional text or number: E absent takes L's (even empty or zero),
//   both present take L's only when not empty (non-zero);
// - a list: L's when it has an element.
// So a later file can switch a product off but never clear a text.

#include <optional>

#include "config/raw_config.h"

namespace tarvex::config {

void MergeRawConfig(RawConfig& earlier, const RawConfig& later);
void MergeRawObjectStorage(RawExternalObjectStorage& earlier, const RawExternalObjectStorage& later);

// The effective object storage of a product: a copy of the global settings
// with the product's merged over them, or a copy of the product's settings
// when there are no global ones. Neither argument is changed.
std::optional<RawExternalObjectStorage> MergeRawObjectStorageConfig(
    const std::optional<RawExternalObjectStorage>& global,
    const std::optional<RawExternalObjectStorage>& product);

}  // namespace tarvex::config
