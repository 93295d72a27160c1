#pragma once

// Scripted exec replies for the stand-alone server: a JSON array of rules,
// each a command prefix (and optionally a namespace and pod) with the
// output, error output and exit code the "container" answers with. It lets
// someone without a cluster see the probes that run commands in pods
// (etcdctl, istioctl) behave as on a real one.

#include <boost/json/value.hpp>
#include <string>
#include <vector>

#include "kubeserver/hooks.h"
#include "util/error.h"

namespace tarvex::kubeserver {

struct ExecRule {
  ExecMatch match;
  ExecResult result;
};

// Reads rules from the parsed file; every error names the rule by its index.
//   [{"namespace": "kube-system", "pod": "", "command": ["sh", "-c"],
//     "stdout": "...", "stderr": "", "exitCode": 0}]
util::Result<std::vector<ExecRule>> ParseExecRules(const boost::json::value& doc);

}  // namespace tarvex::kubeserver
