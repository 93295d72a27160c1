#pragma once

// Building Velero v1 objects as the API server receives them.

#include <boost/json/object.hpp>
#include <chrono>
#include <string>
#include <vector>

namespace tarvex::backup {

// apiVersion velero.io/v1, the kind, metadata.name and metadata.namespace,
// and the spec; metadata.generateName is set to the name as well.
boost::json::object veleroObject(const std::string& kind, const std::string& name, const std::string& ns,
                                 boost::json::object spec);

// Sets key to the list unless it is empty (Velero's fields are omitted
// when empty).
void setList(boost::json::object& spec, const char* key, const std::vector<std::string>& values);

// The Kubernetes text form of a duration field: "8760h0m0s".
std::string durationText(std::chrono::nanoseconds d);

}  // namespace tarvex::backup

namespace tarvex::backup {

// A label value Velero would write for a resource name: the name when it
// fits in 63 characters, else its first 57 followed by six hex digits of its
// SHA-256.
std::string validLabelValue(const std::string& name);

}  // namespace tarvex::backup
