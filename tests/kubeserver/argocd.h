#pragma once

// Argo CD's Application kind (argoproj.io/v1alpha1), served as a custom
// resource the way Argo CD's CRD defines it, so that clients and kubectl
// find it by its plural, its short names and its category.

#include "kubeserver/resource_catalog.h"

namespace tarvex::kubeserver {

ResourceType ArgoCDApplication();

}  // namespace tarvex::kubeserver
