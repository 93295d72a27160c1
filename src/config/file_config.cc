#include "config/file_config.h"

#include <fmt/format.h>

#include <ostream>

#include "config/merge.h"
#include "config/raw_config_json.h"
#include "log/logger.h"
#include "util/go_quote.h"
#include "util/read_file.h"

namespace tarvex::config {

RawConfig NewBaseConfig() {
  RawConfig base;
  base.Tandrel.emplace();
  base.Tandrel->Enabled = true;
  base.Tandrel->RawTestFerro.Enabled = true;
  base.Tandrel->RawUpdateServer.Enabled = true;
  base.Platform.emplace();
  base.Platform->Enabled = true;
  return base;
}

GetterOption WithConfigFile(std::string path) {
  return [path = std::move(path)](FileConfig& f) { f.SetConfigFile(path); };
}

GetterOption WithDefaultsFile(std::string path) {
  return [path = std::move(path)](FileConfig& f) { f.SetDefaultsFile(path); };
}

GetterOption WithWarnings(std::ostream& out) {
  return [&out](FileConfig& f) { f.SetWarnings(&out); };
}

util::Result<std::optional<RawConfig>> LoadFile(const std::string& path,
                                                std::vector<std::string>* unknownKeys) {
  log::Debug(fmt::format("loading data from file: {}", path));
  auto content = util::ReadFile(path);
  if (!content.ok()) {
    return util::Wrapf(util::Wrapf(content.error(), "failed to read from file {}: {}", path),
                       "failed to load from file {}: {}", path);
  }
  const std::string& text = *content;
  if (text.empty()) return std::optional<RawConfig>();
  auto decoded = DecodeRawConfig(text, unknownKeys);
  if (!decoded.ok()) return util::Wrapf(decoded.error(), "failed to load from file {}: {}", path);
  log::Info(fmt::format("loaded data from file: {}", path));
  return std::optional<RawConfig>(std::move(*decoded));
}

util::Result<RawConfig> FileConfig::GetConfig(const std::vector<GetterOption>& options) {
  RawConfig accumulated = NewBaseConfig();
  for (const auto& option : options) {
    if (option) option(*this);
  }
  std::vector<std::string> precedence = {defaultsFile_, configFile_};
  log::Debug("built file precedence", {{"filePrecedence", precedence}});
  for (size_t position = 0; position < precedence.size(); ++position) {
    const std::string& path = precedence[position];
    if (path.empty()) continue;
    log::Debug(fmt::format("loading file at position {} from path {}", position, path));
    std::vector<std::string> unknown;
    TARVEX_ASSIGN_OR_RETURN(auto loaded, LoadFile(path, warnings_ != nullptr ? &unknown : nullptr));
    // As kubectl warns of unknown fields: a misspelt section would otherwise
    // silently render the defaults.
    for (const auto& key : unknown) {
      *warnings_ << "Warning: unknown field " << util::GoQuote(key) << " in " << path << "\n";
    }
    log::Info(fmt::format("loaded data from file at position {} from path {}", position, path));
    if (!loaded.has_value()) continue;
    MergeRawConfig(accumulated, *loaded);
  }
  return accumulated;
}

}  // namespace tarvex::config
