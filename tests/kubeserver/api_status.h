#pragma once

// The Status bodies the API server writes for failures, as the real server
// words them.

#include <boost/json/object.hpp>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::kubeserver {

struct StatusCause {
  std::string reason;
  std::string message;
  std::string field;
};

struct ApiStatus {
  int code = 500;
  std::string reason;
  std::string message;
  // details; left out of the body when all are empty
  std::string name;
  std::string group;
  std::string kind;
  std::vector<StatusCause> causes;
};

// {"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure",...}
boost::json::object StatusToJson(const ApiStatus& status);

// An error carrying an ApiStatus, so that store failures keep their code.
class ApiStatusError : public util::ErrorDetail {
 public:
  explicit ApiStatusError(ApiStatus status) : status_(std::move(status)) {}
  std::string Text() const override { return status_.message; }
  const ApiStatus& Status() const { return status_; }

 private:
  ApiStatus status_;
};

util::Error StatusError(ApiStatus status);
// The status of err, or an InternalError status holding its text.
ApiStatus StatusOf(const util::Error& err);

// Resource names as the server prints them: "pods", "deployments.apps".
std::string QualifiedResource(const std::string& group, const std::string& plural);

ApiStatus NotFound(const std::string& group, const std::string& plural, const std::string& name);
ApiStatus AlreadyExists(const std::string& group, const std::string& plural, const std::string& name);
ApiStatus Conflict(const std::string& group, const std::string& plural, const std::string& name);
ApiStatus BadRequest(const std::string& message);
ApiStatus Invalid(const std::string& group, const std::string& kind, const std::string& name,
                  const std::string& field, const std::string& detail);
ApiStatus Expired(const std::string& message);
ApiStatus Unauthorized();
ApiStatus MethodNotSupported(const std::string& group, const std::string& plural, const std::string& verb);
ApiStatus ForbiddenAccess(const std::string& user, const std::string& verb, const std::string& group,
                          const std::string& plural, const std::string& subresource, const std::string& name,
                          const std::string& ns);
ApiStatus Forbidden(const std::string& group, const std::string& plural, const std::string& name,
                    const std::string& why);
ApiStatus PathNotFound();
ApiStatus UnsupportedMediaType();
// A create or update body in a media type the server does not decode.
ApiStatus UnsupportedBodyMediaType(const std::string& content_type);

}  // namespace tarvex::kubeserver
