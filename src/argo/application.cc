#include "argo/application.h"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "kube/objects.h"

namespace tarvex::argo {

namespace {

bool carriesHelmValues(const boost::json::value& source) {
  if (!source.is_object()) return false;
  const boost::json::value* helm = kube::Field(source.get_object(), {"helm"});
  if (helm == nullptr || !helm->is_object()) return false;
  const boost::json::object& h = helm->get_object();
  auto given = [&](const char* key) {
    const boost::json::value* v = h.if_contains(key);
    return v != nullptr && !v->is_null();
  };
  return given("values") || given("valuesObject");
}

std::string unreadHelmValues(const boost::json::object& object) {
  const boost::json::value* sources = kube::Field(object, {"spec", "sources"});
  if (sources != nullptr && sources->is_array() && !sources->get_array().empty()) {
    for (const boost::json::value& source : sources->get_array()) {
      if (carriesHelmValues(source)) return "spec.sources";
    }
    return "";
  }
  const boost::json::value* values_object = kube::Field(object, {"spec", "source", "helm", "valuesObject"});
  if (values_object != nullptr && !values_object->is_null()) return "spec.source.helm.valuesObject";
  return "";
}

}  // namespace

ApplicationResource ApplicationResource::FromObject(const boost::json::object& object) {
  ApplicationResource app;
  app.Name = kube::Name(object);
  app.TargetRevision = kube::StringField(object, {"spec", "source", "targetRevision"});
  app.HealthStatus = kube::StringField(object, {"status", "health", "status"});
  const boost::json::value* values = kube::Field(object, {"spec", "source", "helm", "values"});
  if (values != nullptr && values->is_string()) app.HelmValues = std::string(values->get_string());
  app.UnreadHelmValues = unreadHelmValues(object);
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
