#include "argo/application.h"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "kube/objects.h"

namespace tarvex::argo {

namespace {

const boost::json::object* helmOf(const boost::json::value* source) {
  if (source == nullptr || !source->is_object()) return nullptr;
  const boost::json::value* helm = source->get_object().if_contains("helm");
  return helm != nullptr && helm->is_object() ? &helm->get_object() : nullptr;
}

bool given(const boost::json::object& helm, const char* key) {
  const boost::json::value* v = helm.if_contains(key);
  if (v == nullptr || v->is_null()) return false;
  if (v->is_array()) return !v->get_array().empty();
  return true;
}

// What Helm applies over the values text: Argo CD's order of precedence is
// parameters, then valuesObject, then values (then value files and the
// chart's own values, below the text).
const char* aboveTheText(const boost::json::object& helm) {
  if (given(helm, "valuesObject")) return "valuesObject";
  if (given(helm, "parameters")) return "parameters";
  if (given(helm, "fileParameters")) return "fileParameters";
  return nullptr;
}

std::string unreadHelmValues(const boost::json::object& object) {
  const boost::json::value* sources = kube::Field(object, {"spec", "sources"});
  if (sources != nullptr && sources->is_array() && !sources->get_array().empty()) {
    for (const boost::json::value& source : sources->get_array()) {
      const boost::json::object* helm = helmOf(&source);
      if (helm != nullptr && (given(*helm, "values") || aboveTheText(*helm) != nullptr))
        return "spec.sources";
    }
    return "";
  }
  const boost::json::object* helm = helmOf(kube::Field(object, {"spec", "source"}));
  if (helm == nullptr) return "";
  const char* above = aboveTheText(*helm);
  return above != nullptr ? std::string("spec.source.helm.") + above : "";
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
