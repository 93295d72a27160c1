#pragma once

#include <string>

namespace tarvex::cmd::version {

// The facts fixed when the program was built.
struct BuildInfo {
  std::string major;
  std::string minor;
  std::string patch;
  std::string preRelease;
  std::string metadata;
  std::string buildDate;
  std::string gitCommit;
  std::string gitTreeState;
};

const BuildInfo& GetBuildInfo();

}  // namespace tarvex::cmd::version
