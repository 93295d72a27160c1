#pragma once

// Server-side printing: objects as a meta.k8s.io/v1 Table, the form kubectl
// asks for when it prints.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string>
#include <vector>

#include "kubeserver/resource_catalog.h"

namespace tarvex::kubeserver {

enum class TableObjects { kNone, kMetadata, kObject };

struct TableOptions {
  TableObjects include = TableObjects::kMetadata;
  bool no_headers = false;
  std::string resource_version;
  std::string continue_token;
  int64_t remaining = -1;
};

boost::json::object ToTable(const ResourceType& type, const std::vector<boost::json::object>& items,
                            const TableOptions& options);
// The same Table around rows already made by TableRow, which lets a list be
// printed while its objects are walked.
boost::json::object TableOfRows(const ResourceType& type, boost::json::array rows,
                                const TableOptions& options);
// One row of a Table: the cells, and the object as include asks.
boost::json::object TableRow(const ResourceType& type, const boost::json::object& item, TableObjects include);

// The age of an RFC 3339 timestamp as kubectl prints it: "5s", "3m2s", "4h", "12d".
std::string HumanAge(const std::string& timestamp);

}  // namespace tarvex::kubeserver
