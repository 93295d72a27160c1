#pragma once

// CustomResourceDefinitions written to the server make their kinds served,
// as the real server's CRD controller does, and are reported Established.

#include <boost/json/object.hpp>
#include <vector>

#include "kubeserver/object_store.h"
#include "kubeserver/resource_catalog.h"

namespace tarvex::kubeserver {

// The kinds a CRD defines, one per served version.
std::vector<ResourceType> TypesFromCrd(const boost::json::object& crd);

// Registers crd's kinds in catalog and marks the stored CRD Established.
void InstallCrd(ResourceCatalog& catalog, ObjectStore& store, const boost::json::object& crd);

}  // namespace tarvex::kubeserver
