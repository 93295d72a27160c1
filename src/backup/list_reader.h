#pragma once

// Lists Velero Backups or Restores keeping only what the records need,
// parsing the list as it arrives: ten thousand backups are some 10 MB of
// JSON, of which a handful of short fields per object are kept.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kube/resource_client.h"
#include "util/error.h"

namespace tarvex::backup {

// The fields of one listed object; empty when the object has none.
struct listedObject {
  std::string name;               // metadata.name
  std::string creationTimestamp;  // metadata.creationTimestamp
  std::string phase;              // status.phase
  std::string startTimestamp;     // status.startTimestamp
  std::string expiration;         // status.expiration
  std::string completionTimestamp;
};

// Reads a list body fed piece by piece.
class listReader {
 public:
  listReader();
  ~listReader();
  listReader(const listReader&) = delete;
  listReader& operator=(const listReader&) = delete;

  // False when the text is no JSON (Error() says why).
  bool Feed(std::string_view piece);
  // After the last piece: the objects, or why the body could not be read.
  util::Result<std::vector<listedObject>> Finish();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Every object of the resource, in the server's order.
util::Result<std::vector<listedObject>> listObjects(const kube::ResourceClient& resource);

}  // namespace tarvex::backup
