#pragma once

// A plain mutation fuzzer: no coverage feedback, no libFuzzer. It mutates seed
// inputs with a fixed seed, so a run is repeatable, and hands each input to
// one parser. Built with the sanitizers (the ASan build), it finds crashes,
// leaks and undefined behaviour; any build finds hangs and failed invariants.

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::fuzz {

// Defined by each target: parses one input. It returns normally for any
// input, valid or not; a broken invariant calls Fail.
void FuzzOne(std::string_view input);

// Words the mutator inserts for this target (beside the common ones).
std::vector<std::string> Dictionary();

// Reports a broken invariant for the current input and aborts.
[[noreturn]] void Fail(std::string_view what);

}  // namespace tarvex::fuzz
