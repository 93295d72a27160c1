#pragma once

#include <string>
#include <vector>

namespace tarvex::cncf::registry {

struct Repository {
  std::string Name;
  std::vector<std::string> Tags;  // in the registry's order
};

// Every repository of a registry with its tags, as GetTags reads them.
struct TagListOutput {
  std::string Registry;  // "host:port"
  std::vector<Repository> Repositories;

  // "name:tag" for every tag, repositories in list order and tags in theirs.
  std::vector<std::string> GetTagList() const;
};

}  // namespace tarvex::cncf::registry
