#pragma once

#include <string>

namespace tarvex::cli {

// Shell scripts that complete a program's commands, flags and fixed flag
// values by asking the program itself ("PROGRAM __complete WORDS...").
std::string BashCompletionScript(const std::string& program);
std::string ZshCompletionScript(const std::string& program);
std::string FishCompletionScript(const std::string& program);
std::string PowerShellCompletionScript(const std::string& program);

}  // namespace tarvex::cli
