#pragma once

// The interfaces through which products plug into the manifest commands. Each
// handler is a stateless object with one operation; the product catalogue
// registers one per product and role at start-up (see registry.h).

#include <memory>
#include <string>
#include <vector>

#include "encoding/node.h"
#include "util/error.h"
#include "util/error_list.h"

namespace tarvex::config {
struct RawConfig;
}
namespace tarvex::apis {
class Product;
struct Manifest;
}  // namespace tarvex::apis
namespace tarvex::argo {
// The live Argo CD Application custom resource.
struct ApplicationResource;
}  // namespace tarvex::argo
namespace tarvex::kube {
// The typed Kubernetes client through which secrets are read.
class TypedClient;
}  // namespace tarvex::kube

namespace tarvex::extensions {

using ErrorList = util::ErrorList;

// One value of a chart's values and the keys under which it is written,
// outermost first. Writers produce booleans and texts.
struct ValuePath {
  encoding::Node Value;
  std::vector<std::string> Path;
};

// Fills the product's freshly created, empty record in place from the
// configuration file. raw is the handler's private deep copy.
class Creator {
 public:
  virtual ~Creator() = default;
  virtual util::Status MergeRawConfig(const config::RawConfig& raw, apis::Product& product) const = 0;
};

// Checks the configuration file before any Manifest exists; raw is a
// private deep copy and is not changed.
class RawValidator {
 public:
  virtual ~RawValidator() = default;
  virtual ErrorList ValidateRawConfig(const config::RawConfig& raw) const = 0;
};

// Checks a finished Manifest.
class Validator {
 public:
  virtual ~Validator() = default;
  virtual ErrorList Validate(const apis::Manifest& manifest) const = 0;
};

// Judges the change of one product's record from the live Manifest to the
// desired one; both records are present.
class Updater {
 public:
  virtual ~Updater() = default;
  virtual ErrorList ValidateUpdate(const apis::Product& desired, const apis::Product& live) const = 0;
};

// Turns the Manifest into chart values; a writer whose product is absent
// returns an empty list.
class ValuesWriter {
 public:
  virtual ~ValuesWriter() = default;
  virtual util::Result<std::vector<ValuePath>> WriteValues(const apis::Manifest& manifest) const = 0;
};

// Fills the product's record from its live application and secrets. With no
// application (nullptr) it does nothing and succeeds. The live Manifest is
// read with several observations at once, each on its own record and
// thread: Observe keeps no state of its own between calls.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual util::Status Observe(const argo::ApplicationResource* application, const kube::TypedClient& kube,
                               apis::Product& product) const = 0;
};

}  // namespace tarvex::extensions
