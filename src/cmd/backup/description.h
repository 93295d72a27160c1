#pragma once

// What `snapshot backup describe` and `snapshot restore describe` print: the
// rows of a short aligned block ("Phase:", "PartiallyFailed"), as velero's
// describe commands show a backup or restore. Values come from the object
// as Velero wrote it; absent times print as "<nil>", absent lists as
// "<none>".

#include <boost/json/object.hpp>
#include <vector>

#include "cmd/backup/list_output.h"

namespace tarvex::cmd::backup {

std::vector<tableRow> backupDescription(const boost::json::object& backup);
std::vector<tableRow> restoreDescription(const boost::json::object& restore);

}  // namespace tarvex::cmd::backup
