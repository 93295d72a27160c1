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
  // Where Argo CD takes Helm values from that override that text:
  // "spec.source.helm.valuesObject", "spec.source.helm.parameters" or
  // "spec.source.helm.fileParameters", or "spec.sources" for an application
  // of several sources (Argo CD then ignores spec.source) one of which
  // carries values; empty when there is none. Reading only the text there
  // would give the product a live state it does not have.
  std::string UnreadHelmValues;

  static ApplicationResource FromObject(const boost::json::object& object);

  // The resource for a log entry: everything but the Helm values, which
  // carry connection strings and keys.
  std::string LogView() const;
};

}  // namespace tarvex::argo
