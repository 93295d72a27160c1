#include "catalog/register.h"

#include <string>

#include "catalog/cog_center.h"
#include "catalog/ferro_hub.h"
#include "catalog/ferro_ops.h"
#include "catalog/fs_drovlings.h"
#include "catalog/glimmora.h"
#include "catalog/multisite_validator.h"
#include "catalog/observers.h"
#include "catalog/pell_center.h"
#include "catalog/platform.h"
#include "catalog/quins.h"
#include "catalog/scrivel_lore.h"
#include "catalog/storage_validator.h"
#include "catalog/tally_service.h"
#include "catalog/tandrel.h"
#include "catalog/task_delving.h"
#include "catalog/test_warden.h"
#include "config/product_names.h"

namespace tarvex::catalog {
namespace {

enum class Role { Creator, RawValidator, Observer, ValuesWriter, Updater };

// Registers one product's handler in the listed roles, in the listed order.
class ProductRegistrar {
 public:
  ProductRegistrar(extensions::Registry& registry, const ObserverSource& observers)
      : registry_(registry), observers_(observers) {}

  template <class Handler>
  util::Status Register(std::string_view product, std::shared_ptr<const Handler> handler,
                        std::initializer_list<Role> roles) {
    const std::string name(product);
    for (Role role : roles) {
      switch (role) {
        case Role::Creator:
          if constexpr (std::is_base_of_v<extensions::Creator, Handler>) {
            if (auto s = registry_.RegisterCreator(name, handler); !s.ok()) {
              return util::Wrapf(s.error(), "cannot register {} creator: {}", name);
            }
          }
          break;
        case Role::RawValidator:
          if constexpr (std::is_base_of_v<extensions::RawValidator, Handler>) {
            if (auto s = registry_.RegisterRawValidator(name, handler); !s.ok()) {
              return util::Wrapf(s.error(), "cannot register {} raw validator: {}", name);
            }
          }
          break;
        case Role::ValuesWriter:
          if constexpr (std::is_base_of_v<extensions::ValuesWriter, Handler>) {
            if (auto s = registry_.RegisterValuesWriter(name, handler); !s.ok()) {
              return util::Wrapf(s.error(), "cannot register {} values writer: {}", name);
            }
          }
          break;
        case Role::Updater:
          if constexpr (std::is_base_of_v<extensions::Updater, Handler>) {
            if (auto s = registry_.RegisterUpdater(name, handler); !s.ok()) {
              return util::Wrapf(s.error(), "cannot register {} updater: {}", name);
            }
          }
          break;
        case Role::Observer:
          if (!observers_) break;
          if (auto observer = observers_(product)) {
            if (auto s = registry_.RegisterObserver(name, std::move(observer)); !s.ok()) {
              return util::Wrapf(s.error(), "cannot register {} observer: {}", name);
            }
          }
          break;
      }
    }
    return util::Ok();
  }

  // The two validators that belong to no product.
  util::Status RegisterValidator(std::string_view name,
                                 std::shared_ptr<const extensions::RawValidator> validator) {
    if (auto s = registry_.RegisterRawValidator(std::string(name), std::move(validator)); !s.ok()) {
      return util::Wrapf(s.error(), "cannot register {} validator: {}", name);
    }
    return util::Ok();
  }

 private:
  extensions::Registry& registry_;
  const ObserverSource& observers_;
};

template <class T>
std::shared_ptr<const T> New() {
  return std::make_shared<const T>();
}

}  // namespace

util::Status RegisterHandlers(extensions::Registry& registry, const ObserverSource& observers) {
  using enum Role;
  ProductRegistrar r(registry, observers);
  TARVEX_RETURN_IF_ERROR(r.Register(config::kPellCenter, New<PellCenterHandler>(), {ValuesWriter}));
  TARVEX_RETURN_IF_ERROR(r.Register(config::kCogCenter, New<CogCenterHandler>(),
                                    {Creator, RawValidator, Observer, ValuesWriter, Updater}));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kFsDrovlings, New<FsDrovlingsHandler>(), {Creator, Observer, ValuesWriter}));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kFerroHub, New<FerroHubHandler>(), {Creator, Observer, ValuesWriter}));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kFerroOps, New<FerroOpsHandler>(), {Creator, Observer, ValuesWriter}));
  TARVEX_RETURN_IF_ERROR(r.Register(config::kQuins, New<QuinsHandler>(), {Creator, Observer, ValuesWriter}));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kTallyService, New<TallyServiceHandler>(), {Creator, ValuesWriter, Observer}));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kScrivelLore, New<ScrivelLoreHandler>(), {Creator, ValuesWriter, Observer}));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kGlimmora, New<GlimmoraHandler>(), {Creator, ValuesWriter, Observer}));
  TARVEX_RETURN_IF_ERROR(r.RegisterValidator("multisite", New<MultisiteValidator>()));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kTandrel, New<TandrelHandler>(), {Creator, ValuesWriter, Observer}));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kPlatform, New<PlatformHandler>(), {Creator, Observer, ValuesWriter}));
  TARVEX_RETURN_IF_ERROR(r.RegisterValidator("object-store", New<StorageValidator>()));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kTaskDelving, New<TaskDelvingHandler>(), {Creator, ValuesWriter, Observer}));
  TARVEX_RETURN_IF_ERROR(
      r.Register(config::kTestWarden, New<TestWardenHandler>(), {Creator, Observer, ValuesWriter}));
  return util::Ok();
}

util::Status RegisterHandlers() { return RegisterHandlers(extensions::Default(), ObserverFor); }

}  // namespace tarvex::catalog
