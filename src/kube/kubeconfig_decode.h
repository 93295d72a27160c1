#pragma once

// One kubeconfig file's text as the Go client reads it: YAML 1.1 turned into
// JSON, then decoded into typed records. A value of the wrong type (a quoted
// "true" for a boolean, a number for a text, a mapping for a list) refuses
// the file with Go's message naming the field; the first such fault in key
// order wins, as Go's decoder reports only its first.

#include <string>
#include <string_view>

#include "kube/kubeconfig.h"
#include "util/error.h"

namespace tarvex::kube {

// Relative paths in the file resolve against dir (the file's directory).
util::Result<KubeConfig> DecodeKubeConfig(std::string_view text, const std::string& dir);

}  // namespace tarvex::kube
