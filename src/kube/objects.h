#pragma once

// Reading and building the JSON objects of the API: fields by path, the
// conditions callers test, secret data, YAML documents as objects.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "util/base64.h"
#include "util/error.h"

namespace tarvex::kube {

// The value at a path of keys ({"status", "phase"}), or nullptr.
const boost::json::value* Field(const boost::json::object& obj, std::initializer_list<std::string_view> path);
// The string at the path, or "" when absent or not a string.
std::string StringField(const boost::json::object& obj, std::initializer_list<std::string_view> path);
// The integer at the path, or `fallback` (also for a number outside int64).
int64_t IntField(const boost::json::object& obj, std::initializer_list<std::string_view> path,
                 int64_t fallback = 0);

std::string Name(const boost::json::object& obj);         // metadata.name
std::string NamespaceOf(const boost::json::object& obj);  // metadata.namespace
std::string ResourceVersion(const boost::json::object& obj);
std::map<std::string, std::string> Labels(const boost::json::object& obj);
std::map<std::string, std::string> Annotations(const boost::json::object& obj);

// The status ("True", "False", "Unknown") of the condition of that type in
// status.conditions, or "" when there is none.
std::string ConditionStatus(const boost::json::object& obj, std::string_view type);

// A secret's data, decoded from base64, merged over its stringData.
util::Result<std::map<std::string, std::string>> SecretData(const boost::json::object& secret);

// A label selector of equality terms, in key order: "a=1,b=2".
std::string SelectorFromLabels(const std::map<std::string, std::string>& labels);

// One YAML (or JSON) document as a JSON object (createUnstructured).
util::Result<boost::json::object> ObjectFromYAML(const std::string& text);

// Base64 (standard alphabet, with padding), as secrets and kubeconfig data hold it.
using util::Base64Decode;
using util::Base64Encode;

}  // namespace tarvex::kube
