#pragma once

// How the list and describe commands print: aligned tables whose cells are
// made safe for a terminal, and Velero's objects as JSON or YAML, alone or
// in a kubectl-style List.

#include <boost/json/object.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "backup/interface.h"
#include "util/error.h"

namespace tarvex::cmd::backup {

using tableRow = std::vector<std::string>;

// Text from outside (a Velero name, a phase, a message) as a table cell:
// control characters, tabs and line feeds included, are escaped as the
// Error line escapes them, so no name can steer the terminal or forge a
// row or a column.
std::string tableCell(std::string_view text);
// A time in the local zone, "<nil>" when absent.
std::string timeCell(const std::optional<tarvex::backup::Time>& t);

// The rows under the header (left out with no_headers), aligned; every cell
// goes through tableCell. Writing failures are not reported, as kubectl's
// tables do not report them.
void printTable(const tableRow& header, const std::vector<tableRow>& rows, bool no_headers,
                std::ostream& out);

// One object, or the objects as a List (apiVersion v1, kind List, items),
// in format "json" or "yaml"; a stream that fails is reported.
util::Status printObject(const boost::json::object& object, const std::string& format, std::ostream& out);
util::Status printObjectList(const std::vector<boost::json::object>& objects, const std::string& format,
                             std::ostream& out);

}  // namespace tarvex::cmd::backup
