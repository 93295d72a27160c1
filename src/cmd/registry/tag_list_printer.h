#pragma once

#include <ostream>
#include <string>

#include "cncf/registry/tag_list_output.h"
#include "util/error.h"

namespace tarvex::cmd::registry {

// The tag list as a REPOSITORY/TAG table (header unless noHeaders), or as
// one JSON or YAML document with the keys "registry" and "repositories"
// ("name", "tags"), empty members left out.
util::Status printTagList(const cncf::registry::TagListOutput& tags, const std::string& format,
                          bool noHeaders, std::ostream& out);

}  // namespace tarvex::cmd::registry
