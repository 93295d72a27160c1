#include "argo/application.h"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "kube/objects.h"

namespace tarvex::argo {

ApplicationResource ApplicationResource::FromObject(const boost::json::object& object) {
  ApplicationResource app;
  app.Name = kube::Name(object);
  app.TargetRevision = kube::StringField(object, {"spec", "source", "targetRevision"});
  app.HealthStatus = kube::StringField(object, {"status", "health", "status"});
  const boost::json::value* values = kube::Field(object, {"spec", "source", "helm", "values"});
  if (values != nullptr && values->is_string()) app.HelmValues = std::string(values->get_string());
  return app;
}

std::string ApplicationResource::LogView() const {
  boost::json::object view;
  view["name"] = Name;
  view["targetRevision"] = TargetRevision;
  view["health"] = HealthStatus;
  view["helmValues"] = HelmValues.has_value() ? "[redacted]" : "";
  return boost::json::serialize(view);
}

}  // namespace tarvex::argo
