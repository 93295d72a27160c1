#include "cncf/registry/tag_list_output.h"

#include <fmt/format.h>

namespace tarvex::cncf::registry {

std::vector<std::string> TagListOutput::GetTagList() const {
  std::vector<std::string> out;
  for (const auto& repo : Repositories)
    for (const auto& tag : repo.Tags) out.push_back(fmt::format("{}:{}", repo.Name, tag));
  return out;
}

}  // namespace tarvex::cncf::registry
