#include "catalog/pell_center.h"

#include "apis/manifest.h"
#include "catalog/values.h"

namespace tarvex::catalog {

util::Result<std::vector<extensions::ValuePath>> PellCenterHandler::WriteValues(
    const apis::Manifest& manifest) const {
  std::vector<extensions::ValuePath> out;
  if (!manifest.PellCenter.has_value()) return out;
  out.push_back(AppEnabled("pellcenter"));
  return out;
}

}  // namespace tarvex::catalog
