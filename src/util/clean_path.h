#pragma once

#include <initializer_list>
#include <string>

namespace tarvex::util {

// The parts joined with "/" and cleaned as Go's filepath.Join cleans them:
// empty parts skipped, repeated separators and "." elements dropped, ".."
// resolved lexically, no trailing "/"; "." when nothing is left.
std::string CleanJoin(std::initializer_list<std::string> parts);

}  // namespace tarvex::util
