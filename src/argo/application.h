#pragma once

// The live Argo CD Application custom resource (argoproj.io/v1alpha1), as
// much of it as this program reads.

#include <optional>
#include <string>

namespace boost::json {
class object;
}

namespace tarvex::argo {

struct ApplicationResource {
  std::string Name;            // metadata.name
  std::string TargetRevision;  // spec.source.targetRevision
  std::string HealthStatus;    // status.health.status
  // spec.source.helm.values; absent when the source has no Helm section or
  // the section carries no values text.
  std::optional<std::string> HelmValues;

  static ApplicationResource FromObject(const boost::json::object& object);

  // The resource for a log entry: everything but the Helm values, which
  // carry connection strings and keys.
  std::string LogView() const;
};

}  // namespace tarvex::argo
