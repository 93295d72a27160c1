#pragma once

// Start-up registration of every product handler of the catalogue.

#include <functional>
#include <memory>
#include <string_view>

#include "extensions/registry.h"
#include "util/error.h"

namespace tarvex::catalog {

// The observer of a product, or nullptr when it has none; lets the observers
// (which need the cluster's clients) be supplied from outside the catalogue.
using ObserverSource = std::function<std::shared_ptr<const extensions::Observer>(std::string_view product)>;

// Registers the creators, raw validators, values writers, updater and (from
// observers, when given) observers, product by product in a fixed order.
// The first refused registration ends it with
// "cannot register <name> <role>: <registry's error>".
util::Status RegisterHandlers(extensions::Registry& registry, const ObserverSource& observers = nullptr);

// The same, into the process's registry, with the catalogue's own observers.
util::Status RegisterHandlers();

}  // namespace tarvex::catalog
