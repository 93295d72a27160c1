#pragma once

#include "factory/factory.h"

namespace tarvex::factory {

class ClientFactory : public Factory {
 public:
  explicit ClientFactory(const Options& opts) : opts_(opts) {}

 private:
  const Options& opts_;
};

}  // namespace tarvex::factory
