#pragma once

#include <boost/json/object.hpp>
#include <memory>
#include <optional>
#include <string>

#include "health/tester.h"
#include "kube/client.h"

namespace tarvex::cncf::gatekeeper {

// Proves that Gatekeeper enforces policies: installs a label policy for one
// test namespace, shows that a conforming namespace is admitted and a
// violating pod denied, and removes everything again.
class Client : public health::Tester {
 public:
  explicit Client(std::shared_ptr<kube::Interface> connection) : connection_(std::move(connection)) {}

  // Exactly one "GATEKEEPER_HEALTHY" result.
  health::Report Test() override;
  std::string WaitingFor() const override { return "the Gatekeeper policy"; }

  enum class Which { Template, Constraint };
  // Server-side apply of the template or the constraint, forced, under the
  // field manager the cluster's objects are kept by.
  util::Status apply(Which which);
  // The failure result, or nothing when the policy is in place.
  std::optional<health::Result> createConstraint();
  health::Result verifyConstraintWorks();
  void cleanup();

 private:
  std::shared_ptr<kube::Interface> connection_;
};

// Decodes a YAML document into a generic Kubernetes object.
util::Result<boost::json::object> createUnstructured(const std::string& text);

std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection);

}  // namespace tarvex::cncf::gatekeeper
