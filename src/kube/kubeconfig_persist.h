#pragma once

// Writing a user's refreshed auth-provider settings back into the kubeconfig
// file that holds the user. The file is written whole to a temporary file
// (owner-only) beside it and renamed into place, so a reader sees either the
// old file or the new one; a symbolic link to the file stays a link.

#include <map>
#include <string>

#include "util/error.h"

namespace tarvex::kube {

// Replaces users[name == user].user.auth-provider.config in file with config.
util::Status PersistAuthProviderConfig(const std::string& file, const std::string& user,
                                       const std::map<std::string, std::string>& config);

}  // namespace tarvex::kube
