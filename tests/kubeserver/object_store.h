#pragma once

// The server's objects, kept in memory: versions from one global counter,
// ordered listing with paging, and watches fed from a bounded history.

#include <boost/json/object.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kubeserver/label_selector.h"
#include "kubeserver/resource_catalog.h"
#include "util/error.h"

namespace tarvex::kubeserver {

struct WatchEvent {
  std::string type;  // ADDED, MODIFIED, DELETED, ERROR
  boost::json::object object;
  uint64_t resource_version = 0;
  // "group/plural" of the object, for watchers of every kind
  std::string bucket;
};

// One watch stream's queue, filled by the store while it is open.
class Watcher {
 public:
  // The next event, or nullopt when the deadline passed or the watch was closed.
  std::optional<WatchEvent> Next(std::chrono::steady_clock::time_point deadline);
  void Close();
  bool Closed() const;

 private:
  friend class ObjectStore;
  void Push(WatchEvent ev);

  std::string bucket_;
  std::string namespace_;
  LabelSelector labels_;
  FieldSelector fields_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<WatchEvent> queue_;
  bool closed_ = false;
};

struct ListOptions {
  LabelSelector labels;
  FieldSelector fields;
  int64_t limit = 0;  // 0 = no limit
  std::string continue_token;
};

struct ListResult {
  std::vector<boost::json::object> items;
  uint64_t resource_version = 0;
  std::string continue_token;
  int64_t remaining = -1;  // -1 when not paged
};

// A list page whose items are already JSON text: "{...},{...}" without the
// brackets, written straight from the stored objects.
struct EncodedList {
  std::string items_json;
  size_t count = 0;
  uint64_t resource_version = 0;
  std::string continue_token;
  int64_t remaining = -1;  // -1 when not paged
};

// Appends the JSON text of o to out, through a small buffer: growing out to
// its capacity for the serializer to write into would zero-fill the unused
// part of a large list on every object.
void AppendJson(std::string& out, const boost::json::object& o);

struct WatchOptions {
  LabelSelector labels;
  FieldSelector fields;
  // Events after this version; nullopt (or 0) starts with ADDED for every object.
  std::optional<uint64_t> resource_version;
  // Ends the initial ADDED events with a BOOKMARK annotated
  // k8s.io/initial-events-end, as a watch with sendInitialEvents=true does.
  bool initial_events_bookmark = false;
};

class ObjectStore {
 public:
  explicit ObjectStore(size_t history_limit = 20000);

  // Namespaced objects need their namespace to exist (and not be terminating).
  void SetRequireNamespaces(bool require) { require_namespaces_ = require; }

  // With dry_run, every write below checks and answers as usual but stores
  // nothing (?dryRun=All).
  // keep_creation_timestamp keeps a metadata.creationTimestamp the object
  // brings (seeding the objects of an older cluster).
  util::Result<boost::json::object> Create(const ResourceType& type, const std::string& ns,
                                           boost::json::object object, bool dry_run = false,
                                           bool keep_creation_timestamp = false);
  util::Result<boost::json::object> Get(const ResourceType& type, const std::string& ns,
                                        const std::string& name) const;
  util::Result<ListResult> List(const ResourceType& type, const std::string& ns,
                                const ListOptions& options) const;
  // The same page as List, each object handed to visit while the lock is
  // held (visit must not call back into the store); nothing is copied.
  struct PageInfo {
    uint64_t resource_version = 0;
    std::string continue_token;
    int64_t remaining = -1;
  };
  // begin, when given, learns the page's resourceVersion before the first
  // object is visited.
  util::Result<PageInfo> ListEach(const ResourceType& type, const std::string& ns, const ListOptions& options,
                                  const std::function<void(const boost::json::object&)>& visit,
                                  const std::function<void(uint64_t)>& begin = nullptr) const;
  // The same page as List, serialized from the stored objects under the
  // lock: a large list then costs no copy of every object.
  util::Result<EncodedList> ListEncoded(const ResourceType& type, const std::string& ns,
                                        const ListOptions& options) const;
  // Replaces an object; a resourceVersion in object must match the stored one.
  // status_only writes only .status, otherwise .status is kept for kinds
  // with a status subresource.
  util::Result<boost::json::object> Update(const ResourceType& type, const std::string& ns,
                                           boost::json::object object, bool status_only = false,
                                           bool dry_run = false);
  // Changes an object in place through edit, which sees a copy; with
  // create_if_missing, edit starts from an empty object when there is none
  // and the result is created. created tells which happened.
  using Edit = std::function<util::Status(boost::json::object& object, bool exists)>;
  util::Result<boost::json::object> Modify(const ResourceType& type, const std::string& ns,
                                           const std::string& name, const Edit& edit, bool create_if_missing,
                                           bool status_only, bool* created = nullptr, bool dry_run = false);
  // Deletes an object (finalizers hold it with a deletionTimestamp); a
  // namespace takes every object in it along, unless it is held.
  util::Result<boost::json::object> Delete(const ResourceType& type, const std::string& ns,
                                           const std::string& name, bool dry_run = false);

  util::Result<std::shared_ptr<Watcher>> Watch(const ResourceType& type, const std::string& ns,
                                               const WatchOptions& options);
  // A watcher of every kind, from now on.
  std::shared_ptr<Watcher> WatchAll();
  void Unwatch(const std::shared_ptr<Watcher>& watcher);
  void CloseAllWatches();
  // Closes every watch but keep.
  void CloseAllWatchesBut(const std::shared_ptr<Watcher>& keep);

  // A namespace deleted while held stays Terminating until released.
  void HoldNamespace(const std::string& name);
  void ReleaseNamespace(const std::string& name);

  uint64_t CurrentVersion() const;
  // Drops the event history, so that watches from any earlier version get 410.
  void CompactHistory();

 private:
  using Bucket = std::map<std::string, boost::json::object>;
  static std::string BucketKey(const ResourceType& type);
  static std::string ObjectKey(const std::string& ns, const std::string& name);

  util::Status CheckNamespace(const ResourceType& type, const std::string& ns, const std::string& name) const;
  void Record(const std::string& bucket, std::string type, const boost::json::object& object, uint64_t rv);
  void StampNew(const ResourceType& type, const std::string& ns, boost::json::object& object,
                bool keep_creation_timestamp);
  util::Result<boost::json::object> StoreUpdated(const ResourceType& type, const std::string& key,
                                                 boost::json::object& old, boost::json::object updated,
                                                 bool status_only, bool dry_run);
  void RemoveLocked(const std::string& bucket, const std::string& key);
  void FinishNamespaceLocked(const std::string& name);
  bool Deliverable(const Watcher& w, const WatchEvent& ev) const;

  // ListEach with mu_ held.
  util::Result<PageInfo> ListLocked(const ResourceType& type, const std::string& ns,
                                    const ListOptions& options,
                                    const std::function<void(const boost::json::object&)>& visit,
                                    const std::function<void(uint64_t)>& begin = nullptr) const;

  // How many keys of a bucket lie in [from, to) ("" for its end).
  size_t CountKeys(const std::string& bucket_key, const Bucket& bucket, const std::string& from,
                   const std::string& to) const;

  mutable std::mutex mu_;
  // The sorted keys of the buckets paged through, as of a version: counting
  // what a page leaves by walking the bucket would make each page cost as
  // much as the whole list. Every insertion or removal takes a new version.
  struct KeyIndex {
    uint64_t version = 0;
    std::vector<std::string> keys;
  };
  mutable std::map<std::string, KeyIndex> key_index_;
  bool require_namespaces_ = true;
  uint64_t rv_ = 0;
  std::map<std::string, Bucket> buckets_;
  std::deque<WatchEvent> history_;
  size_t history_limit_;
  uint64_t compacted_rv_ = 0;
  std::vector<std::shared_ptr<Watcher>> watchers_;
  std::set<std::string> held_namespaces_;
};

// metadata of an object (created when missing).
boost::json::object& Metadata(boost::json::object& object);
std::string StringAt(const boost::json::object& object, const char* field, const char* sub);
std::string NowTimestamp();

}  // namespace tarvex::kubeserver
