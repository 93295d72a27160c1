#pragma once

// A cluster on which the suite is installed: Argo CD Applications in
// "argocd" whose Helm values look like the suite's charts write them, and the
// products' secrets in "tarvex". SuiteObjects makes the objects from which
// the observers read back exactly the given Manifest.

#include <boost/json/object.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apis/manifest.h"
#include "kubeserver/kube_server.h"
#include "util/error.h"

namespace tarvex::testing {

// Registers Argo CD's Application kind and creates the "argocd" and
// "tarvex" namespaces.
util::Status PrepareSuiteCluster(kubeserver::KubeServer& server);

// An Application in "argocd"; helm_values absent: a source without a Helm
// section.
boost::json::object ArgoApplication(const std::string& name, const std::optional<std::string>& helm_values,
                                    const std::string& health = "Healthy");

// A secret in "tarvex" holding data (plain texts, encoded here).
boost::json::object ProductSecret(const std::string& name, const std::map<std::string, std::string>& data);

// One application per present product, with its chart's values, and the
// product's secrets.
std::vector<boost::json::object> SuiteObjects(const apis::Manifest& manifest);

// Seeds every object.
util::Status SeedObjects(kubeserver::KubeServer& server, const std::vector<boost::json::object>& objects);

}  // namespace tarvex::testing
