#include "catalog/values.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "catalog/creation.h"
#include "catalog/log_views.h"
#include "log/logger.h"
#include "util/base64.h"

namespace tarvex::catalog {

extensions::ValuePath AppEnabled(std::string_view application) {
  return {encoding::Node::Bool(true),
          {"global", "applications", "apps", std::string(application), "enabled"}};
}

extensions::ValuePath UserInput(std::initializer_list<std::string_view> keys, encoding::Node value) {
  extensions::ValuePath out{std::move(value), {}};
  out.Path.reserve(2 + keys.size());
  out.Path.emplace_back("global");
  out.Path.emplace_back("userInputs");
  for (auto key : keys) out.Path.emplace_back(key);
  return out;
}

extensions::ValuePath EncodedUserInput(std::initializer_list<std::string_view> keys,
                                       std::string_view secret) {
  return UserInput(keys, encoding::Node::String(util::Base64Encode(secret)));
}

void LogWriting(const apis::Product& product) {
  if (!log::Enabled(log::Level::Debug)) return;
  std::string name = product.Name();
  log::Debug(fmt::format("writing values for {}", Quoted(name)), {{name, ProductView(product)}});
}

void LogWrote(std::string_view product, const std::vector<extensions::ValuePath>& paths) {
  if (!log::Enabled(log::Level::Debug)) return;
  std::vector<std::string> written;
  written.reserve(paths.size());
  for (const auto& p : paths) written.push_back(fmt::format("{}", fmt::join(p.Path, ".")));
  log::Debug(fmt::format("wrote {} values", Quoted(product)), {{"cli", written}});
}

}  // namespace tarvex::catalog
