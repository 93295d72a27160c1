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
  // Runs every request and gives their results in the same order; one
  // after another unless the implementation can overlap them.
  virtual std::vector<kube::ExecResult> ExecEach(const std::vector<kube::ExecRequest>& requests) {
    std::vector<kube::ExecResult> results;
    results.reserve(requests.size());
    for (const auto& r : requests) results.push_back(Exec(r));
    return results;
  }
};

}  // namespace tarvex::cncf::etcd
