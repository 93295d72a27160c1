#pragma once

// Builds one RawConfig from the built-in base (Tandrel and platform enabled),
// then an optional defaults file, then the configuration file, each merged
// over what came before (config/merge.h).

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "config/merge.h"
#include "config/raw_config.h"
#include "util/error.h"

namespace tarvex::config {

class FileConfig;

// Changes a FileConfig before it loads.
using GetterOption = std::function<void(FileConfig&)>;

// How the manifest commands obtain a RawConfig.
class Getter {
 public:
  virtual ~Getter() = default;
  virtual util::Result<RawConfig> GetConfig(const std::vector<GetterOption>& options) = 0;
};

class FileConfig : public Getter {
 public:
  FileConfig() = default;

  // Applies the options, then reads the files again on every call.
  util::Result<RawConfig> GetConfig(const std::vector<GetterOption>& options) override;

  // Empty means "no file".
  void SetConfigFile(std::string path) { configFile_ = std::move(path); }
  void SetDefaultsFile(std::string path) { defaultsFile_ = std::move(path); }
  const std::string& ConfigFile() const { return configFile_; }
  const std::string& DefaultsFile() const { return defaultsFile_; }
  // Null means unknown keys go unreported.
  void SetWarnings(std::ostream* out) { warnings_ = out; }

 private:
  std::string configFile_;
  std::string defaultsFile_;
  std::ostream* warnings_ = nullptr;
};

GetterOption WithConfigFile(std::string path);
GetterOption WithDefaultsFile(std::string path);
// Keys of a file that no record knows are still ignored, but each is named on
// out: "Warning: unknown field \"tandrel.x\" in PATH", PATH as it was given.
GetterOption WithWarnings(std::ostream& out);

// The record every load starts from: Tandrel (with test-ferro and the update
// server) and the platform enabled, nothing else set.
RawConfig NewBaseConfig();

// Reads one configuration file. A file of zero bytes yields std::nullopt.
// The paths of keys no record knows are appended to unknownKeys when given.
util::Result<std::optional<RawConfig>> LoadFile(const std::string& path,
                                                std::vector<std::string>* unknownKeys = nullptr);

}  // namespace tarvex::config
