#pragma once

// The records the client hands out, made from Velero's objects, and their
// JSON form (keys as the records name them; empty values left out).

#include <algorithm>
#include <boost/json/object.hpp>
#include <string>
#include <vector>

#include "backup/interface.h"
#include "encoding/node.h"

namespace tarvex::backup {

struct listedObject;
Backup backupRecord(const listedObject& backup);
Restore restoreRecord(const listedObject& restore);
// The same records from a whole Velero object.
Backup backupRecordOf(const boost::json::object& backup);
Restore restoreRecordOf(const boost::json::object& restore);

encoding::Node ListOutputNode(const ListOutput& list);
encoding::Node RestoreListOutputNode(const RestoreListOutput& list);
// The one-line JSON text of a record, as a log field holds it: an entry
// stays one line in every layout.
std::string logJSON(const encoding::Node& record);

// A record with the creation time of its resource, for ordering.
template <class Record>
struct Created {
  std::string creationTimestamp;  // metadata.creationTimestamp as written
  Record record;
};

// Orders by the resources' creation times, oldest first. RFC 3339 texts in
// UTC with whole seconds, as the API server writes them, order as their
// times do.
template <class Record>
std::vector<Record> sortByCreation(std::vector<Created<Record>> items) {
  // Positions are sorted, not the records: moving thousands of records
  // about costs more than the comparisons.
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&items](size_t a, size_t b) {
    return items[a].creationTimestamp < items[b].creationTimestamp;
  });
  std::vector<Record> out;
  out.reserve(items.size());
  for (size_t i : order) out.push_back(std::move(items[i].record));
  return out;
}

}  // namespace tarvex::backup
