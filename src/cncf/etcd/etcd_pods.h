#pragma once

#include <map>
#include <string>
#include <vector>

#include "kube/exec.h"
#include "util/error.h"

namespace tarvex::cncf::etcd {

// The cluster access of the etcd checker: finding the etcd pods and running
// a command in one of them.
class EtcdPods {
 public:
  virtual ~EtcdPods() = default;
  // Names of the pods of `ns` whose labels match every pair of `labels`.
  virtual util::Result<std::vector<std::string>> ListPods(
      const std::string& ns, const std::map<std::string, std::string>& labels) = 0;
  virtual kube::ExecResult Exec(const kube::ExecRequest& request) = 0;
};

}  // namespace tarvex::cncf::etcd
