#pragma once

// Request bodies in the API server's protobuf encoding, read into the JSON
// form the server holds. kubectl sends its own create requests for
// built-in kinds (`kubectl create namespace`, `kubectl create secret
// generic`, ...) as protobuf; the kinds read here are those such commands
// make. A body of another kind is refused as a media type the server does
// not serve.

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::kubeserver {

inline constexpr const char* kProtobufMediaType = "application/vnd.kubernetes.protobuf";

// Whether a Content-Type header names the protobuf encoding.
bool IsProtobufBody(const std::string& content_type);

// The object that body (the "k8s\0" envelope around a runtime.Unknown)
// holds. Fields the server does not keep are passed over; text and
// messages left empty are left out, as the JSON encoding leaves them out.
// A malformed body is a 400 and a kind not read here a 415 (both as
// ApiStatus errors).
util::Result<boost::json::object> DecodeProtobufBody(std::string_view body);

}  // namespace tarvex::kubeserver
