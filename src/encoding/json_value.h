#pragma once

// The document tree as Boost.JSON values, for code that works on those (the
// Kubernetes objects, the configuration file's decoders).

#include <boost/json/value.hpp>

#include "encoding/node.h"

namespace tarvex::encoding {

// Ints stay int64, floats double; mappings keep their key order.
boost::json::value ToJSONValue(const Node& node);

// Integers that fit in 64 signed bits become Int nodes, other numbers Float
// nodes; objects keep their key order.
Node FromJSONValue(const boost::json::value& value);

// KindName (node.h) of a JSON value's kind.
std::string_view KindName(const boost::json::value& value);

}  // namespace tarvex::encoding
