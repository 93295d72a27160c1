#pragma once

// Shared by the tests of this directory: a temporary directory per test and
// handlers that do what a test tells them and record what they saw.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "apis/manifest.h"
#include "extensions/registry.h"
#include "factory/client_factory.h"
#include "support/files.h"

namespace tarvex::cmd::manifest::testing {

using tarvex::testing::TempDir;

struct FuncRawValidator : extensions::RawValidator {
  explicit FuncRawValidator(std::function<util::ErrorList(const config::RawConfig&)> f) : f(std::move(f)) {}
  util::ErrorList ValidateRawConfig(const config::RawConfig& raw) const override { return f(raw); }
  std::function<util::ErrorList(const config::RawConfig&)> f;
};

struct FuncCreator : extensions::Creator {
  explicit FuncCreator(std::function<util::Status(const config::RawConfig&, apis::Product&)> f)
      : f(std::move(f)) {}
  util::Status MergeRawConfig(const config::RawConfig& raw, apis::Product& p) const override {
    return f(raw, p);
  }
  std::function<util::Status(const config::RawConfig&, apis::Product&)> f;
};

struct FuncWriter : extensions::ValuesWriter {
  explicit FuncWriter(
      std::function<util::Result<std::vector<extensions::ValuePath>>(const apis::Manifest&)> f)
      : f(std::move(f)) {}
  util::Result<std::vector<extensions::ValuePath>> WriteValues(const apis::Manifest& m) const override {
    return f(m);
  }
  std::function<util::Result<std::vector<extensions::ValuePath>>(const apis::Manifest&)> f;
};

struct FuncUpdater : extensions::Updater {
  explicit FuncUpdater(std::function<util::ErrorList(const apis::Product&, const apis::Product&)> f)
      : f(std::move(f)) {}
  util::ErrorList ValidateUpdate(const apis::Product& d, const apis::Product& l) const override {
    return f(d, l);
  }
  std::function<util::ErrorList(const apis::Product&, const apis::Product&)> f;
};

// The process's real factory, failing the test if a command asks it for a
// cluster connection: render and list-applications never need one.
struct TestFactory {
  TestFactory() {
    factory.SetKubeClientMaker(
        [](const std::string&, const std::string&) -> util::Result<std::shared_ptr<kube::Client>> {
          ADD_FAILURE() << "unexpected request for a Kubernetes connection";
          return util::Error::New("no cluster in this test");
        });
  }
  factory::Options opts;
  factory::ClientFactory factory{opts};
};

inline std::vector<std::string> Texts(const util::ErrorList& errors) {
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.Message());
  return out;
}

}  // namespace tarvex::cmd::manifest::testing
