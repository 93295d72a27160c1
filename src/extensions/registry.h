#pragma once

// Process-wide registries of product handlers, keyed by name. Start-up fills
// them before the root command is built; afterwards they are only read, from
// the main thread, so they carry no lock.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "extensions/handlers.h"
#include "util/error.h"

namespace tarvex::extensions {

// How commands receive the registries, so that tests can hand in their own.
using CreatorGetter = std::function<std::shared_ptr<const Creator>(const std::string& name)>;
using UpdaterGetter = std::function<std::shared_ptr<const Updater>(const std::string& name)>;
using ObserverGetter = std::function<std::shared_ptr<const Observer>(const std::string& name)>;
using RawValidatorsGetter = std::function<std::vector<std::shared_ptr<const RawValidator>>()>;
using ValidatorsGetter = std::function<std::vector<std::shared_ptr<const Validator>>()>;
using WritersGetter = std::function<std::vector<std::shared_ptr<const ValuesWriter>>()>;

// The six registries. One handler object may be registered in several of
// them (a product's handler usually plays several roles).
class Registry {
 public:
  // Each refuses a missing handler, an empty name and a name already taken,
  // and then keeps the first registration.
  util::Status RegisterCreator(const std::string& name, std::shared_ptr<const Creator> creator);
  util::Status RegisterRawValidator(const std::string& name, std::shared_ptr<const RawValidator> validator);
  util::Status RegisterUpdater(const std::string& name, std::shared_ptr<const Updater> updater);
  util::Status RegisterValuesWriter(const std::string& name, std::shared_ptr<const ValuesWriter> writer);
  util::Status RegisterObserver(const std::string& name, std::shared_ptr<const Observer> observer);

  // The handler registered under exactly name, or nullptr.
  std::shared_ptr<const Creator> GetCreator(const std::string& name) const;
  std::shared_ptr<const Updater> GetUpdater(const std::string& name) const;
  std::shared_ptr<const Observer> GetObserver(const std::string& name) const;

  // Every handler of the kind, as a new list. Callers must not rely on the
  // order.
  std::vector<std::shared_ptr<const RawValidator>> GetRawValidators() const;
  std::vector<std::shared_ptr<const Validator>> GetValidators() const;
  std::vector<std::shared_ptr<const ValuesWriter>> GetValuesWriters() const;

  // Getters bound to this registry, which must outlive them.
  CreatorGetter CreatorGetterFunc() const;
  UpdaterGetter UpdaterGetterFunc() const;
  ObserverGetter ObserverGetterFunc() const;
  RawValidatorsGetter RawValidatorsGetterFunc() const;
  ValidatorsGetter ValidatorsGetterFunc() const;
  WritersGetter WritersGetterFunc() const;

 private:
  std::map<std::string, std::shared_ptr<const Creator>> creators_;
  std::map<std::string, std::shared_ptr<const RawValidator>> raw_validators_;
  // Nothing registers Manifest validators; the pipeline still consults them.
  std::map<std::string, std::shared_ptr<const Validator>> validators_;
  std::map<std::string, std::shared_ptr<const Updater>> updaters_;
  std::map<std::string, std::shared_ptr<const ValuesWriter>> writers_;
  std::map<std::string, std::shared_ptr<const Observer>> observers_;
};

// The process's registry.
Registry& Default();

// The same operations on the process's registry.
util::Status RegisterCreator(const std::string& name, std::shared_ptr<const Creator> creator);
util::Status RegisterRawValidator(const std::string& name, std::shared_ptr<const RawValidator> validator);
util::Status RegisterUpdater(const std::string& name, std::shared_ptr<const Updater> updater);
util::Status RegisterValuesWriter(const std::string& name, std::shared_ptr<const ValuesWriter> writer);
util::Status RegisterObserver(const std::string& name, std::shared_ptr<const Observer> observer);

std::shared_ptr<const Creator> GetCreator(const std::string& name);
std::shared_ptr<const Updater> GetUpdater(const std::string& name);
std::shared_ptr<const Observer> GetObserver(const std::string& name);
std::vector<std::shared_ptr<const RawValidator>> GetRawValidators();
std::vector<std::shared_ptr<const Validator>> GetValidators();
std::vector<std::shared_ptr<const ValuesWriter>> GetValuesWriters();

}  // namespace tarvex::extensions
