#pragma once

#include <optional>
#include <string>

#include "kube/typed_client.h"
#include "util/error.h"

namespace tarvex::secrets {

// The registry host and port that the cluster's Istio image comes from, read
// from the images of the "istiod" deployment in "istio-system"; empty when
// no image names one.
util::Result<std::string> GetRegistryURL(const kube::TypedClient& client);

// The registry part of an image reference in front of the Istio pilot image
// name, without surrounding "/"; nullopt when the reference does not name it.
std::optional<std::string> RegistryFromImage(const std::string& image);

}  // namespace tarvex::secrets
