#include "factory/load_error.h"

#include <fmt/format.h>

namespace tarvex::factory {

std::string LoadError::Text() const {
  return fmt::format("cannot load {} client: {}", Client, WrappedError.Message());
}

util::Error NewLoadError(std::string client, util::Error cause) {
  return util::Error::FromDetail(std::make_shared<LoadError>(std::move(client), std::move(cause)));
}

}  // namespace tarvex::factory
