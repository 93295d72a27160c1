#pragma once

// Pieces every request handler of the server uses: query and Accept parsing,
// JSON and Status responses, request bodies and lists. Internal to the
// kubeserver library.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kubeserver/api_handler.h"
#include "kubeserver/api_status.h"
#include "kubeserver/object_store.h"

namespace tarvex::kubeserver {

using Query = std::multimap<std::string, std::string>;

Query ParseQuery(std::string_view query);
// The first value of key, or empty.
std::string Param(const Query& q, const std::string& key);
std::string Trim(std::string s);
// Path segments, empty ones dropped.
std::vector<std::string> Split(std::string_view path);
// True when accept has application/json;g=group;v=version;as=as.
bool Accepts(const std::string& accept, const std::string& group, const std::string& version,
             const std::string& as);

HttpResponse JsonResponse(int status, const boost::json::value& body);
HttpResponse StatusResponse(const ApiStatus& status);
HttpResponse ErrorResponse(const util::Error& err);
ApiOutcome Respond(HttpResponse r);

// JSON, or YAML, that must be an object.
util::Result<boost::json::object> ParseBody(const std::string& body);
// Checks that a body's apiVersion, kind and namespace fit the URL.
util::Status CheckBody(const ResourceType& type, const std::string& ns, boost::json::object& body);
// A typed list ("PodList") around list's items, which are moved into it.
boost::json::object ListBody(const ResourceType& type, ListResult&& list);
// The same typed list as ListBody, as a 200 response, around items that are
// already JSON text.
HttpResponse EncodedListResponse(const ResourceType& type, EncodedList&& list);
// The same typed list of a whole collection (no limit, no continue token),
// as a 200 response whose body is encoded while it is sent.
HttpResponse StreamedListResponse(const ObjectStore& store, const ResourceType& type, const std::string& ns,
                                  const ListOptions& options);

// Who made a request.
struct Identity {
  bool authenticated = false;
  std::string user;
  std::vector<std::string> groups;
};

}  // namespace tarvex::kubeserver
