#pragma once

// Help texts shared by several snapshot commands.

#include <string>

namespace tarvex::cmd::backup {

// The --include-cluster-resources help; scope is "in the backup" or
// "while restoring".
std::string includeClusterResourcesHelp(const std::string& scope);
// The --preserve-nodeports help.
extern const char* const kPreserveNodePortsHelp;

}  // namespace tarvex::cmd::backup
