#pragma once

// Shared fixtures of the catalogue's tests: configurations from JSON text and
// Manifests filled by the registered creators, as the manifest pipeline does.

#include <gtest/gtest.h>

#include <string_view>

#include "apis/manifest.h"
#include "catalog/register.h"
#include "config/file_config.h"
#include "config/merge.h"
#include "config/raw_config_json.h"
#include "extensions/registry.h"

namespace tarvex::catalog::fixtures {

// The configuration file's text merged over the built-in base.
inline config::RawConfig Config(std::string_view json) {
  config::RawConfig raw = config::NewBaseConfig();
  auto file = config::DecodeRawConfig(json);
  EXPECT_TRUE(file.ok()) << file.error().Message();
  if (file.ok()) config::MergeRawConfig(raw, *file);
  return raw;
}

inline extensions::Registry& Handlers() {
  static extensions::Registry* registry = [] {
    auto* r = new extensions::Registry();
    auto s = RegisterHandlers(*r);
    EXPECT_TRUE(s.ok()) << s.error().Message();
    return r;
  }();
  return *registry;
}

struct Created {
  apis::Manifest manifest;
  util::ErrorList errors;  // creator failures, in product order
};

// The enabled products' records, each filled by its creator from its own copy.
inline Created Create(const config::RawConfig& raw) {
  Created out{apis::FromRawConfig(raw), {}};
  for (const auto& name : out.manifest.GetProductList()) {
    auto creator = Handlers().GetCreator(name);
    if (!creator) continue;
    auto product = out.manifest.GetProduct(name);
    auto s = creator->MergeRawConfig(raw.DeepCopy(), **product);
    if (!s.ok()) out.errors.push_back(s.error());
  }
  return out;
}

inline std::vector<std::string> Texts(const util::ErrorList& errors) {
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.Message());
  return out;
}

}  // namespace tarvex::catalog::fixtures
