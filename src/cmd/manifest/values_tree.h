#pragma once

// The chart values of all products as one tree of nested mappings, with the
// keys of every mapping in natural order.

#include <string_view>
#include <vector>

#include "encoding/node.h"
#include "extensions/handlers.h"

namespace tarvex::cmd::manifest {

// Characters compare by code, except that a run of digits compares by its
// numeric value (the shorter run first when equal) and a letter sorts before
// a non-letter.
bool naturalLess(std::string_view a, std::string_view b);

// Every path walked from the root, mappings made on the way and the value
// stored under the last key; a later value replaces an earlier one, and a
// path through a value that is not a mapping replaces that value with one.
// Keys come out sorted by naturalLess at every level. The values move into
// the tree.
encoding::Node buildValuesTree(std::vector<extensions::ValuePath> paths);

}  // namespace tarvex::cmd::manifest
