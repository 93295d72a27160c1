#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "health/result.h"

namespace tarvex::health {

// What a finding found failing, where the probe names it: the nodes, pods
// or deployments by name. Only the machine-readable forms show them.
struct FailingObjects {
  std::vector<std::string> Nodes;
  std::vector<std::string> Pods;
  std::vector<std::string> Deployments;

  bool Empty() const { return Nodes.empty() && Pods.empty() && Deployments.empty(); }
  bool operator==(const FailingObjects&) const = default;
};

// The findings of one or more probes in the order they were made; nothing
// sorts them.
struct Report {
  std::vector<Result> Results;
  // Beside Results, index for index; it ends early when the last findings
  // name nothing (Add and Append keep the two in step).
  std::vector<FailingObjects> Failing;

  void Add(Result result, FailingObjects failing = {});
  void Append(const Report& other);
  // What the i-th finding found failing; empty when it names nothing.
  const FailingObjects& FailingOf(size_t i) const;

  // One line per finding: "<marker> [<name>] <description>\n". Write errors
  // are ignored.
  void Print(std::ostream& out) const;
  // True when every finding is healthy; an empty report is.
  bool IsSuccessful() const;
};

}  // namespace tarvex::health
