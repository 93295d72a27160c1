#include "cncf/gatekeeper/client.h"

#include <fmt/format.h>

#include <boost/json/array.hpp>

#include "cncf/gatekeeper/policy.h"
#include "kube/objects.h"

namespace tarvex::cncf::gatekeeper {
namespace {

constexpr const char* kName = "GATEKEEPER_HEALTHY";

health::Result Unhealthy(std::string description) {
  return {kName, std::move(description), health::StatusUnhealthy};
}

}  // namespace

std::unique_ptr<Client> NewClient(std::shared_ptr<kube::Interface> connection) {
  return std::make_unique<Client>(std::move(connection));
}

util::Result<boost::json::object> createUnstructured(const std::string& text) {
  return kube::ObjectFromYAML(text);
}

util::Status Client::apply(Which which) {
  const bool is_template = which == Which::Template;
  TARVEX_ASSIGN_OR_RETURN(auto obj,
                          createUnstructured(is_template ? kConstraintTemplateYAML : kConstraintYAML));
  kube::ApplyOptions options;
  options.FieldManager = kFieldManager;
  options.Force = true;
  TARVEX_RETURN_IF_ERROR(connection_->DynamicClient()
                             .Resource(is_template ? kConstraintTemplateResource : kConstraintResource)
                             .Apply(kube::Name(obj), obj, options));
  return util::Ok();
}

std::optional<health::Result> Client::createConstraint() {
  if (util::Status s = apply(Which::Template); !s.ok()) {
    return Unhealthy(fmt::format("Failed to apply template with error: {}", s.error().Message()));
  }
  if (util::Status s = apply(Which::Constraint); !s.ok()) {
    return Unhealthy(fmt::format("Failed to apply constraint with error: {}", s.error().Message()));
  }
  auto constraint = connection_->DynamicClient().Resource(kConstraintResource).Get(kConstraintName);
  if (!constraint.ok()) {
    return Unhealthy(fmt::format("Failed to get constraint with error: {}", constraint.error().Message()));
  }
  return std::nullopt;
}

health::Result Client::verifyConstraintWorks() {
  const kube::TypedClient& typed = connection_->RESTClient();
  boost::json::object ns{
      {"apiVersion", "v1"},
      {"kind", "Namespace"},
      {"metadata", {{"name", kTestNamespace}, {"labels", {{"gatekeeper", "labelvalue"}}}}}};
  if (auto created = typed.Namespaces().Create(ns); !created.ok()) {
    return Unhealthy(
        fmt::format("Gatekeeper failed to allow non-violations with error: {}", created.error().Message()));
  }
  boost::json::object pod{
      {"apiVersion", "v1"},
      {"kind", "Pod"},
      {"metadata", {{"generateName", "testpod"}, {"namespace", kTestNamespace}}},
      {"spec",
       {{"containers", boost::json::array{boost::json::object{{"name", "nginx"}, {"image", "nginx"}}}}}}};
  // Any refusal counts: the pod carries none of the required labels.
  if (auto created = typed.Pods(kTestNamespace).Create(pod); !created.ok()) {
    return {kName, "Gatekeeper is working", health::StatusHealthy};
  }
  return Unhealthy("Gatekeeper failed to block violations");
}

void Client::cleanup() {
  // A pod admitted by mistake goes with its namespace.
  (void)connection_->RESTClient().Namespaces().Delete(kTestNamespace);
  (void)connection_->DynamicClient().Resource(kConstraintTemplateResource).Delete(kTemplateName);
  // Gatekeeper may already have removed the constraint with its template.
  (void)connection_->DynamicClient().Resource(kConstraintResource).Delete(kConstraintName);
}

health::Report Client::Test() {
  health::Report report;
  if (auto failure = createConstraint()) {
    cleanup();
    report.Add(std::move(*failure));
    return report;
  }
  report.Add(verifyConstraintWorks());
  cleanup();
  return report;
}

}  // namespace tarvex::cncf::gatekeeper
