#include "kubeserver/api_status.h"

#include <boost/json/array.hpp>

namespace tarvex::kubeserver {

namespace json = boost::json;

json::object StatusToJson(const ApiStatus& s) {
  json::object o;
  o["kind"] = "Status";
  o["apiVersion"] = "v1";
  o["metadata"] = json::object();
  o["status"] = "Failure";
  o["message"] = s.message;
  o["reason"] = s.reason;
  if (!s.name.empty() || !s.group.empty() || !s.kind.empty() || !s.causes.empty()) {
    json::object d;
    if (!s.name.empty()) d["name"] = s.name;
    if (!s.group.empty()) d["group"] = s.group;
    if (!s.kind.empty()) d["kind"] = s.kind;
    if (!s.causes.empty()) {
      json::array causes;
      for (const auto& c : s.causes) {
        json::object co;
        co["reason"] = c.reason;
        co["message"] = c.message;
        if (!c.field.empty()) co["field"] = c.field;
        causes.push_back(std::move(co));
      }
      d["causes"] = std::move(causes);
    }
    o["details"] = std::move(d);
  }
  o["code"] = s.code;
  return o;
}

util::Error StatusError(ApiStatus status) {
  return util::Error::FromDetail(std::make_shared<ApiStatusError>(std::move(status)));
}

ApiStatus StatusOf(const util::Error& err) {
  if (auto* s = err.As<ApiStatusError>()) return s->Status();
  ApiStatus st;
  st.code = 500;
  st.reason = "InternalError";
  st.message = "Internal error occurred: " + err.Message();
  return st;
}

std::string QualifiedResource(const std::string& group, const std::string& plural) {
  return group.empty() ? plural : plural + "." + group;
}

ApiStatus NotFound(const std::string& group, const std::string& plural, const std::string& name) {
  return ApiStatus{404,  "NotFound", QualifiedResource(group, plural) + " \"" + name + "\" not found",
                   name, group,      plural,
                   {}};
}

ApiStatus AlreadyExists(const std::string& group, const std::string& plural, const std::string& name) {
  return ApiStatus{
      409,  "AlreadyExists", QualifiedResource(group, plural) + " \"" + name + "\" already exists",
      name, group,           plural,
      {}};
}

ApiStatus Conflict(const std::string& group, const std::string& plural, const std::string& name) {
  return ApiStatus{409,
                   "Conflict",
                   "Operation cannot be fulfilled on " + QualifiedResource(group, plural) + " \"" + name +
                       "\": the object has been modified; please apply your changes to the latest version "
                       "and try again",
                   name,
                   group,
                   plural,
                   {}};
}

ApiStatus BadRequest(const std::string& message) {
  return ApiStatus{400, "BadRequest", message, "", "", "", {}};
}

ApiStatus Invalid(const std::string& group, const std::string& kind, const std::string& name,
                  const std::string& field, const std::string& detail) {
  std::string qualified_kind = group.empty() ? kind : kind + "." + group;
  return ApiStatus{422,
                   "Invalid",
                   qualified_kind + " \"" + name + "\" is invalid: " + field + ": " + detail,
                   name,
                   group,
                   kind,
                   {StatusCause{"FieldValueInvalid", detail, field}}};
}

ApiStatus Expired(const std::string& message) { return ApiStatus{410, "Expired", message, "", "", "", {}}; }

ApiStatus Unauthorized() { return ApiStatus{401, "Unauthorized", "Unauthorized", "", "", "", {}}; }

ApiStatus MethodNotSupported(const std::string& group, const std::string& plural, const std::string& verb) {
  return ApiStatus{
      405,
      "MethodNotAllowed",
      verb + " is not supported on resources of kind \"" + QualifiedResource(group, plural) + "\"",
      "",
      group,
      plural,
      {}};
}

ApiStatus ForbiddenAccess(const std::string& user, const std::string& verb, const std::string& group,
                          const std::string& plural, const std::string& subresource, const std::string& name,
                          const std::string& ns) {
  std::string resource = QualifiedResource(group, plural);
  std::string subject = name.empty() ? resource : resource + " \"" + name + "\"";
  std::string res = subresource.empty() ? plural : plural + "/" + subresource;
  std::string scope = ns.empty() ? "at the cluster scope" : "in the namespace \"" + ns + "\"";
  std::string msg = subject + " is forbidden: User \"" + user + "\" cannot " + verb + " resource \"" + res +
                    "\" in API group \"" + group + "\" " + scope;
  return ApiStatus{403, "Forbidden", msg, name, group, plural, {}};
}

ApiStatus Forbidden(const std::string& group, const std::string& plural, const std::string& name,
                    const std::string& why) {
  std::string resource = QualifiedResource(group, plural);
  std::string subject = name.empty() ? resource : resource + " \"" + name + "\"";
  return ApiStatus{403, "Forbidden", subject + " is forbidden: " + why, name, group, plural, {}};
}

ApiStatus PathNotFound() {
  return ApiStatus{404, "NotFound", "the server could not find the requested resource", "", "", "", {}};
}

ApiStatus UnsupportedMediaType() {
  return ApiStatus{415,
                   "UnsupportedMediaType",
                   "the body of the request was in an unknown format - "
                   "accepted media types include: application/json-patch+json, application/merge-patch+json, "
                   "application/apply-patch+yaml",
                   "",
                   "",
                   "",
                   {}};
}

ApiStatus UnsupportedBodyMediaType(const std::string& content_type) {
  return ApiStatus{415,
                   "UnsupportedMediaType",
                   "the body of the request was in an unknown format - accepted media types include: "
                   "application/json, application/yaml, and application/vnd.kubernetes.protobuf for "
                   "v1 Namespace, Secret, ConfigMap and ServiceAccount; not " +
                       content_type,
                   "",
                   "",
                   "",
                   {}};
}

}  // namespace tarvex::kubeserver
