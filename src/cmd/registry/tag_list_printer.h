#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cncf/registry/tag_list_output.h"
#include "util/error.h"

namespace tarvex::cmd::registry {

// The digest of every tag, by repository name and then in the order of the
// repository's tags; "" for a tag whose manifest the registry no longer
// held when asked.
using tagDigests = std::map<std::string, std::vector<std::string>>;

// The tag list as a REPOSITORY/TAG table (header unless noHeaders), or as
// one JSON or YAML document with the keys "registry" and "repositories"
// ("name", "tags"), empty members left out. With digests the table has a
// DIGEST column and each tag of the documents is a "name" and a "digest".
util::Status printTagList(const cncf::registry::TagListOutput& tags, const std::string& format,
                          bool noHeaders, std::ostream& out, const tagDigests* digests = nullptr);

}  // namespace tarvex::cmd::registry
