#include "extensions/registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "log/logger.h"

namespace tarvex::extensions {
namespace {

// Handlers are stateless, so their type is all there is to show of them.
template <class T>
std::string describe(const T& handler) {
  const char* mangled = typeid(handler).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string text = (status == 0 && demangled != nullptr) ? demangled : mangled;
  std::free(demangled);
  return text;
}

template <class T>
std::vector<std::string> describeAll(const std::vector<std::shared_ptr<const T>>& handlers) {
  std::vector<std::string> out;
  out.reserve(handlers.size());
  for (const auto& h : handlers) out.push_back(describe(*h));
  return out;
}

// The checks shared by every kind but raw validators, in their order.
template <class T>
util::Status registerHandler(std::map<std::string, std::shared_ptr<const T>>& registry,
                             const std::string& kind, const std::string& name,
                             std::shared_ptr<const T> handler) {
  if (!handler) return util::Errorf("cannot register nil {} {}", kind, name);
  if (name.empty()) return util::Errorf("cannot register {} with empty name", kind);
  if (registry.contains(name)) return util::Errorf("{} {} already registered", kind, name);
  // Naming the handler's type is costly; only a debug log wants it.
  if (log::Enabled(log::Level::Debug)) log::Debug("registered " + kind, {{name, describe(*handler)}});
  registry.emplace(name, std::move(handler));
  return util::Ok();
}

template <class T>
std::shared_ptr<const T> lookup(const std::map<std::string, std::shared_ptr<const T>>& registry,
                                const std::string& name) {
  auto it = registry.find(name);
  return it == registry.end() ? nullptr : it->second;
}

template <class T>
std::vector<std::shared_ptr<const T>> list(const std::map<std::string, std::shared_ptr<const T>>& registry,
                                           const char* field) {
  std::vector<std::shared_ptr<const T>> out;
  out.reserve(registry.size());
  for (const auto& [name, handler] : registry) out.push_back(handler);
  if (log::Enabled(log::Level::Debug)) log::Debug("returning list", {{field, describeAll(out)}});
  return out;
}

}  // namespace

util::Status Registry::RegisterCreator(const std::string& name, std::shared_ptr<const Creator> creator) {
  return registerHandler(creators_, "creator", name, std::move(creator));
}

// Raw validators test the name first: a clash is reported even when the
// handler is missing too.
util::Status Registry::RegisterRawValidator(const std::string& name,
                                            std::shared_ptr<const RawValidator> validator) {
  if (raw_validators_.contains(name)) return util::Errorf("validator {} already registered", name);
  if (!validator) return util::Errorf("cannot register nil validator {}", name);
  if (name.empty()) return util::Error::New("cannot register validator with empty name");
  if (log::Enabled(log::Level::Debug)) log::Debug("registered raw validator", {{name, describe(*validator)}});
  raw_validators_.emplace(name, std::move(validator));
  return util::Ok();
}

util::Status Registry::RegisterUpdater(const std::string& name, std::shared_ptr<const Updater> updater) {
  return registerHandler(updaters_, "updater", name, std::move(updater));
}

util::Status Registry::RegisterValuesWriter(const std::string& name,
                                            std::shared_ptr<const ValuesWriter> writer) {
  return registerHandler(writers_, "writer", name, std::move(writer));
}

util::Status Registry::RegisterObserver(const std::string& name, std::shared_ptr<const Observer> observer) {
  return registerHandler(observers_, "observer", name, std::move(observer));
}

std::shared_ptr<const Creator> Registry::GetCreator(const std::string& name) const {
  return lookup(creators_, name);
}
std::shared_ptr<const Updater> Registry::GetUpdater(const std::string& name) const {
  return lookup(updaters_, name);
}
std::shared_ptr<const Observer> Registry::GetObserver(const std::string& name) const {
  return lookup(observers_, name);
}

std::vector<std::shared_ptr<const RawValidator>> Registry::GetRawValidators() const {
  return list(raw_validators_, "rawValidators");
}
std::vector<std::shared_ptr<const Validator>> Registry::GetValidators() const {
  return list(validators_, "validators");
}
std::vector<std::shared_ptr<const ValuesWriter>> Registry::GetValuesWriters() const {
  return list(writers_, "writers");
}

CreatorGetter Registry::CreatorGetterFunc() const {
  return [this](const std::string& name) { return GetCreator(name); };
}
UpdaterGetter Registry::UpdaterGetterFunc() const {
  return [this](const std::string& name) { return GetUpdater(name); };
}
ObserverGetter Registry::ObserverGetterFunc() const {
  return [this](const std::string& name) { return GetObserver(name); };
}
RawValidatorsGetter Registry::RawValidatorsGetterFunc() const {
  return [this] { return GetRawValidators(); };
}
ValidatorsGetter Registry::ValidatorsGetterFunc() const {
  return [this] { return GetValidators(); };
}
WritersGetter Registry::WritersGetterFunc() const {
  return [this] { return GetValuesWriters(); };
}

Registry& Default() {
  static Registry registry;
  return registry;
}

util::Status RegisterCreator(const std::string& name, std::shared_ptr<const Creator> creator) {
  return Default().RegisterCreator(name, std::move(creator));
}
util::Status RegisterRawValidator(const std::string& name, std::shared_ptr<const RawValidator> validator) {
  return Default().RegisterRawValidator(name, std::move(validator));
}
util::Status RegisterUpdater(const std::string& name, std::shared_ptr<const Updater> updater) {
  return Default().RegisterUpdater(name, std::move(updater));
}
util::Status RegisterValuesWriter(const std::string& name, std::shared_ptr<const ValuesWriter> writer) {
  return Default().RegisterValuesWriter(name, std::move(writer));
}
util::Status RegisterObserver(const std::string& name, std::shared_ptr<const Observer> observer) {
  return Default().RegisterObserver(name, std::move(observer));
}

std::shared_ptr<const Creator> GetCreator(const std::string& name) { return Default().GetCreator(name); }
std::shared_ptr<const Updater> GetUpdater(const std::string& name) { return Default().GetUpdater(name); }
std::shared_ptr<const Observer> GetObserver(const std::string& name) { return Default().GetObserver(name); }
std::vector<std::shared_ptr<const RawValidator>> GetRawValidators() { return Default().GetRawValidators(); }
std::vector<std::shared_ptr<const Validator>> GetValidators() { return Default().GetValidators(); }
std::vector<std::shared_ptr<const ValuesWriter>> GetValuesWriters() { return Default().GetValuesWriters(); }

}  // namespace tarvex::extensions
