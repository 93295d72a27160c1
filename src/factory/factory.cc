#include "factory/factory.h"

#include "util/clock.h"

namespace tarvex::factory {

util::Clock& Factory::Clock() { return util::SystemClock(); }

}  // namespace tarvex::factory
