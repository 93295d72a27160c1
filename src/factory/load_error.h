#pragma once

// The error of a client that could not be built: "cannot load %s client: %s".

#include <string>

#include "util/error.h"

namespace tarvex::factory {

class LoadError : public util::ErrorDetail {
 public:
  LoadError(std::string client, util::Error wrapped)
      : Client(std::move(client)), WrappedError(std::move(wrapped)) {}
  std::string Text() const override;
  const util::Error* Cause() const override { return &WrappedError; }

  // "kubernetes", "argocd", "longhorn", "backup" or "registry".
  std::string Client;
  util::Error WrappedError;
};

util::Error NewLoadError(std::string client, util::Error cause);

}  // namespace tarvex::factory
