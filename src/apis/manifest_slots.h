#pragma once

// Visits the fifteen product slots of a Manifest in product order, with the
// product name of each: f(std::string_view name, std::optional<Record>& slot).

#include <string_view>

#include "apis/manifest.h"
#include "config/product_names.h"

namespace tarvex::apis {

template <class M, class F>
void VisitProductSlots(M& m, F&& f) {
  f(config::kCogCenter, m.CogCenter);
  f(config::kPellCenter, m.PellCenter);
  f(config::kQuins, m.Quins);
  f(config::kFsDrovlings, m.FsDrovlings);
  f(config::kFerroHub, m.FerroHub);
  f(config::kFerroOps, m.FerroOps);
  f(config::kTallyService, m.TallyService);
  f(config::kScrivelLore, m.ScrivelLore);
  f(config::kGlimmora, m.Glimmora);
  f(config::kTandrel, m.Tandrel);
  f(config::kPlatform, m.Platform);
  f(config::kProcessDelving, m.ProcessDelving);
  f(config::kQuilleryWeb, m.QuilleryWeb);
  f(config::kTaskDelving, m.TaskDelving);
  f(config::kTestWarden, m.TestWarden);
}

}  // namespace tarvex::apis
