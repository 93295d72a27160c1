#pragma once

// Patch arithmetic for the server: JSON merge patches (also used, field by
// field, for server-side apply), strategic merge patches, JSON patches
// and the YAML bodies of apply requests.

#include <boost/json/value.hpp>
#include <string>

#include "util/error.h"

namespace tarvex::kubeserver {

// RFC 7386: objects merge key by key, null removes, everything else replaces.
void MergePatch(boost::json::value& target, const boost::json::value& patch);

// A strategic merge patch, as far as the server needs it: objects merge as in
// a merge patch, lists of objects merge element by element on a merge key
// ("name", "containerPort", "port", "mountPath", "type", whichever all
// elements carry), other lists are replaced; the directives $patch,
// $setElementOrder, $retainKeys and $deleteFromPrimitiveList are understood
// or dropped, never stored.
void StrategicMergePatch(boost::json::value& target, const boost::json::value& patch);

// RFC 6902 operations add, remove, replace, move, copy and test.
util::Status JsonPatch(boost::json::value& target, const boost::json::value& operations);

// A YAML (or JSON) document as JSON, with YAML 1.2 core scalars typed.
util::Result<boost::json::value> YamlToJson(const std::string& text);

}  // namespace tarvex::kubeserver
