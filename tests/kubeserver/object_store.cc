/*
 * Keeps API objects in memory as JSON, in one sorted bucket per resource type, and serves reads,
 * paged lists, writes and watches on them. A single counter, rv_, numbers the changes: a stored
 * write raises it, stamps it into the object and goes through Record, which feeds matching
 * watchers and a bounded history. List tokens and watch versions older than compacted_rv_ are
 * refused. mu_ guards this state; the Locked methods and helpers such as Record, StampNew and
 * StoreUpdated expect the caller to hold it.
 */
#include "kubeserver/object_store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <boost/json/serializer.hpp>
#include <ctime>

#include "kubeserver/api_status.h"
#include "util/base64.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

// Equals BucketKey for the plural "namespaces" in the core group, whose group name is empty; the
// two must stay in step, or namespace checks and deletion would look in the wrong bucket.
const char kNamespacesBucket[] = "/namespaces";

// Draws one random byte per character, 16 in all, so a suffix longer than that would start to
// repeat; Create asks for 5. The - 1 keeps the string's terminating zero out of the alphabet.
std::string RandomSuffix(size_t n) {
  // The alphabet the real server uses, free of vowels and look-alikes.
  static const char kAlphabet[] = "bcdfghjklmnpqrstvwxz2456789";
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  std::string s;
  for (size_t i = 0; i < n; ++i) s += kAlphabet[bytes[i % sizeof bytes] % (sizeof kAlphabet - 1)];
  return s;
}

// Builds a random (version 4) UUID. Byte 6 gets 4 as its high half, so 0xab becomes 0x4b, and the
// top two bits of byte 8 become 10, so 0xff becomes 0xbf. Hyphens before bytes 4, 6, 8 and 10 give
// the usual 8-4-4-4-12 digits.
std::string NewUid() {
  unsigned char b[16];
  RAND_bytes(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 15];
  }
  return s;
}

std::optional<std::string> Unbase64(const std::string& in) {
  if (in.empty() || in.size() % 4 != 0) return std::nullopt;
  std::string out(in.size() / 4 * 3 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts three output bytes for every four characters, padding included, so the
  // padding has to be taken off again: "YQ==" yields n = 3 and pad = 2, leaving the single byte
  // "a".
  size_t pad = 0;
  if (in.size() >= 1 && in[in.size() - 1] == '=') ++pad;
  if (in.size() >= 2 && in[in.size() - 2] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// The labels of an object, not copied: selectors look at every object of a
// list.
const json::object& Labels(const json::object& object) {
  // Shared by all objects without labels, so that a reference can be returned in that case too.
  // Otherwise the reference points into the argument and is valid only as long as that object is
  // neither changed nor destroyed.
  static const json::object kNone;
  auto mit = object.find("metadata");
  if (mit == object.end() || !mit->value().is_object()) return kNone;
  auto lit = mit->value().get_object().find("labels");
  if (lit == mit->value().get_object().end() || !lit->value().is_object()) return kNone;
  return lit->value().get_object();
}

// StampNew and StoreUpdated both ask this, so that exactly the types which start with generation 1
// have it counted up later. Core and RBAC types get no generation.
bool HasSpecGeneration(const ResourceType& t) {
  return !t.group.empty() && t.group != "rbac.authorization.k8s.io";
}

bool HasStatusSubresource(const ResourceType& t) {
  return std::find(t.subresources.begin(), t.subresources.end(), "status") != t.subresources.end();
}

// As the API server stores a Secret: stringData folded into data (Base64),
// and the type Opaque when none is given.
void StoreSecret(const ResourceType& type, json::object& object) {
  if (!type.group.empty() || type.plural != "secrets") return;
  if (auto* plain = object.if_contains("stringData"); plain != nullptr) {
    if (plain->is_object()) {
      json::value& data = object["data"];
      if (!data.is_object()) data = json::object();
      for (const auto& [key, value] : plain->get_object()) {
        if (value.is_string()) data.get_object()[key] = util::Base64Encode(value.get_string());
      }
    }
    object.erase("stringData");
  }
  const json::value* kind = object.if_contains("type");
  if (kind == nullptr || !kind->is_string() || kind->get_string().empty()) object["type"] = "Opaque";
}

}  // namespace

// Creates the metadata when it is missing and replaces it when it is not an object, so callers can
// write to the result at once. Adding members to the outer object may move its contents, so take
// the reference after such additions.
json::object& Metadata(json::object& object) {
  auto& m = object["metadata"];
  if (!m.is_object()) m = json::object();
  return m.get_object();
}

// Missing fields and values of the wrong type both come back as "", which callers treat as not
// given: a numeric metadata.name, for instance, counts as no name at all.
std::string StringAt(const json::object& object, const char* field, const char* sub) {
  auto it = object.find(field);
  if (it == object.end() || !it->value().is_object()) return "";
  auto sit = it->value().get_object().find(sub);
  if (sit == it->value().get_object().end() || !sit->value().is_string()) return "";
  return std::string(sit->value().get_string());
}

std::string NowTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Waits until an event is queued, the watcher is closed or the deadline passes. Events queued
// before Close are still handed out, one per call; nullopt then means either a timeout or a
// drained, closed watcher, and Closed tells which.
std::optional<WatchEvent> Watcher::Next(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  cv_.wait_until(lock, deadline, [&] { return closed_ || !queue_.empty(); });
  if (queue_.empty()) return std::nullopt;
  WatchEvent ev = std::move(queue_.front());
  queue_.pop_front();
  return ev;
}

void Watcher::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  cv_.notify_all();
}

bool Watcher::Closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

// The store calls this with its own mu_ held, so the lock order is store first, then watcher.
// Events arriving after Close are dropped.
void Watcher::Push(WatchEvent ev) {
  std::lock_guard lock(mu_);
  if (closed_) return;
  queue_.push_back(std::move(ev));
  cv_.notify_all();
}

// At least one event is kept, even when the limit given is 0.
ObjectStore::ObjectStore(size_t history_limit) : history_limit_(std::max<size_t>(history_limit, 1)) {}

std::string ObjectStore::BucketKey(const ResourceType& type) { return type.group + "/" + type.plural; }

// Namespaced objects are keyed "ns/name" and cluster-wide ones "/name", as callers pass an empty
// namespace for those. In the sorted bucket the objects of one namespace are therefore neighbours,
// which ListLocked and FinishNamespaceLocked rely on.
std::string ObjectStore::ObjectKey(const std::string& ns, const std::string& name) { return ns + "/" + name; }

uint64_t ObjectStore::CurrentVersion() const {
  std::lock_guard lock(mu_);
  return rv_;
}

// Moves the horizon up to the present: afterwards a watch from a nonzero version below rv_, or a
// list token carrying a version below it, gets Expired, while the objects themselves stay as they
// are.
void ObjectStore::CompactHistory() {
  std::lock_guard lock(mu_);
  history_.clear();
  compacted_rv_ = rv_;
}

// An empty bucket_ or namespace_ matches everything; WatchAll leaves both empty, and a watch
// across all namespaces leaves the second one empty.
bool ObjectStore::Deliverable(const Watcher& w, const WatchEvent& ev) const {
  if (!w.bucket_.empty() && w.bucket_ != ev.bucket) return false;
  if (!w.namespace_.empty() && StringAt(ev.object, "metadata", "namespace") != w.namespace_) return false;
  if (!w.labels_.Matches(Labels(ev.object))) return false;
  return w.fields_.Matches(ev.object);
}

// Callers raise rv_ first and pass the new value, so the history stays in ascending order.
// Watchers get copies before the event is moved into the history.
void ObjectStore::Record(const std::string& bucket, std::string type, const json::object& object,
                         uint64_t rv) {
  WatchEvent ev{std::move(type), object, rv, bucket};
  for (const auto& w : watchers_) {
    if (Deliverable(*w, ev)) w->Push(ev);
  }
  history_.push_back(std::move(ev));
  while (history_.size() > history_limit_) {
    // Holds the version of the newest event dropped. With a limit of 2 and events 5, 6 and 7,
    // event 5 goes and compacted_rv_ becomes 5, so a watch from 5 can still be given 6 and 7 in
    // full.
    compacted_rv_ = history_.front().resource_version;
    history_.pop_front();
  }
}

// Called by Create alone, so a terminating namespace refuses new objects while existing ones can
// still be updated, for example to drop their finalizers. Cluster-wide types pass, as does
// everything when require_namespaces_ is off.
util::Status ObjectStore::CheckNamespace(const ResourceType& type, const std::string& ns,
                                         const std::string& name) const {
  if (!type.namespaced || !require_namespaces_) return util::Ok();
  auto bit = buckets_.find(kNamespacesBucket);
  const json::object* nso = nullptr;
  if (bit != buckets_.end()) {
    auto it = bit->second.find(ObjectKey("", ns));
    if (it != bit->second.end()) nso = &it->second;
  }
  if (nso == nullptr) return StatusError(NotFound("", "namespaces", ns));
  auto st = nso->find("status");
  if (st != nso->end() && st->value().is_object()) {
    auto ph = st->value().get_object().find("phase");
    if (ph != st->value().get_object().end() && ph->value() == "Terminating") {
      return StatusError(
          Forbidden(type.group, type.plural, name,
                    "unable to create new content in namespace " + ns + " because it is being terminated"));
    }
  }
  return util::Ok();
}

// Fills in the fields the server owns, overwriting what the client sent, and consumes a version
// number. The caller's creation timestamp survives only when keep_creation_timestamp is set and
// the value is a string.
void ObjectStore::StampNew(const ResourceType& type, const std::string& ns, json::object& object,
                           bool keep_creation_timestamp) {
  object["apiVersion"] = type.GroupVersion();
  object["kind"] = type.kind;
  // Taken after apiVersion and kind are set, because inserting members can move the metadata; the
  // status and spec additions below come after its last use.
  json::object& md = Metadata(object);
  if (type.namespaced) {
    md["namespace"] = ns;
  } else {
    md.erase("namespace");
  }
  md["uid"] = NewUid();
  md["resourceVersion"] = std::to_string(++rv_);
  if (!keep_creation_timestamp || !md.contains("creationTimestamp") ||
      !md.at("creationTimestamp").is_string())
    md["creationTimestamp"] = NowTimestamp();
  md.erase("deletionTimestamp");
  if (HasSpecGeneration(type)) md["generation"] = 1;
  StoreSecret(type, object);
  if (type.group.empty() && type.plural == "namespaces") {
    object["spec"] = json::object{{"finalizers", json::array{"kubernetes"}}};
    object["status"] = json::object{{"phase", "Active"}};
  }
  if (type.group.empty() && type.plural == "pods") {
    auto& st = object["status"];
    if (!st.is_object()) st = json::object();
    if (!st.get_object().contains("phase")) st.get_object()["phase"] = "Pending";
  }
}

// A given name wins over generateName. The check for an existing object and the insertion happen
// under one lock, so two callers cannot both create the same key.
util::Result<json::object> ObjectStore::Create(const ResourceType& type, const std::string& ns,
                                               json::object object, bool dry_run,
                                               bool keep_creation_timestamp) {
  std::lock_guard lock(mu_);
  json::object& md = Metadata(object);
  std::string name = StringAt(object, "metadata", "name");
  std::string generate = StringAt(object, "metadata", "generateName");
  if (name.empty() && generate.empty()) {
    ApiStatus st = Invalid(type.group, type.kind, "", "metadata.name",
                           "Required value: name or generateName is required");
    st.causes[0].reason = "FieldValueRequired";
    return StatusError(st);
  }
  TARVEX_RETURN_IF_ERROR(CheckNamespace(type, ns, name.empty() ? generate : name));
  Bucket& bucket = buckets_[BucketKey(type)];
  if (name.empty()) {
    // Tries suffixes until the key is free, so a generateName of "web-" may give "web-x7k2p" and
    // does not fail on a name already in the bucket.
    do {
      name = generate + RandomSuffix(5);
    } while (bucket.count(ObjectKey(type.namespaced ? ns : "", name)) != 0);
    md["name"] = name;
  }
  std::string key = ObjectKey(type.namespaced ? ns : "", name);
  if (auto it = bucket.find(key); it != bucket.end()) {
    ApiStatus st = AlreadyExists(type.group, type.plural, name);
    if (Metadata(it->second).contains("deletionTimestamp"))
      st.message = "object is being deleted: " + st.message;
    return StatusError(st);
  }
  StampNew(type, ns, object, keep_creation_timestamp);
  // StampNew has already taken a version. It is given back here, which is sound because mu_ was
  // held throughout and nobody saw it; the result carries no resourceVersion, since nothing was
  // stored.
  if (dry_run) {
    --rv_;
    Metadata(object).erase("resourceVersion");
    return object;
  }
  bucket[key] = object;
  Record(BucketKey(type), "ADDED", object, rv_);
  return object;
}

// Returns a copy, so the caller may use it after the lock is gone, whatever later writes do to the
// stored object.
util::Result<json::object> ObjectStore::Get(const ResourceType& type, const std::string& ns,
                                            const std::string& name) const {
  std::lock_guard lock(mu_);
  auto bit = buckets_.find(BucketKey(type));
  if (bit != buckets_.end()) {
    auto it = bit->second.find(ObjectKey(type.namespaced ? ns : "", name));
    if (it != bit->second.end()) return it->second;
  }
  return StatusError(NotFound(type.group, type.plural, name));
}

util::Result<ListResult> ObjectStore::List(const ResourceType& type, const std::string& ns,
                                           const ListOptions& options) const {
  std::lock_guard lock(mu_);
  ListResult result;
  TARVEX_ASSIGN_OR_RETURN(
      auto page, ListLocked(type, ns, options, [&](const json::object& o) { result.items.push_back(o); }));
  result.resource_version = page.resource_version;
  result.continue_token = std::move(page.continue_token);
  result.remaining = page.remaining;
  return result;
}

namespace {}  // namespace

// Serializes in chunks straight onto the end of out, so a long list needs no temporary string for
// each object.
void AppendJson(std::string& out, const json::object& o) {
  json::serializer sr;
  sr.reset(&o);
  char buf[16384];
  while (!sr.done()) out.append(sr.read(buf, sizeof buf));
}

// Hands out the stored objects themselves instead of copies. Both callbacks run with mu_ held, so
// they must not call back into the store and should not keep the references.
util::Result<ObjectStore::PageInfo> ObjectStore::ListEach(
    const ResourceType& type, const std::string& ns, const ListOptions& options,
    const std::function<void(const json::object&)>& visit, const std::function<void(uint64_t)>& begin) const {
  std::lock_guard lock(mu_);
  return ListLocked(type, ns, options, visit, begin);
}

// Encodes each object while it is visited, so no JSON copies are made. items_json holds the
// elements separated by commas, without surrounding brackets.
util::Result<EncodedList> ObjectStore::ListEncoded(const ResourceType& type, const std::string& ns,
                                                   const ListOptions& options) const {
  std::lock_guard lock(mu_);
  EncodedList result;
  auto page = ListLocked(type, ns, options, [&](const json::object& o) {
    if (result.count++ > 0) result.items_json += ',';
    AppendJson(result.items_json, o);
  });
  if (!page.ok()) return page.error();
  result.resource_version = page->resource_version;
  result.continue_token = std::move(page->continue_token);
  result.remaining = page->remaining;
  return result;
}

util::Result<ObjectStore::PageInfo> ObjectStore::ListLocked(
    const ResourceType& type, const std::string& ns, const ListOptions& options,
    const std::function<void(const json::object&)>& visit, const std::function<void(uint64_t)>& begin) const {
  PageInfo result;
  int64_t count = 0;
  result.resource_version = rv_;
  std::string start;
  // A token is the Base64 form of "version|key", for example "42|default/web". Splitting at the
  // first bar is enough, as the version before it consists of digits. Later pages keep reporting
  // the version of the first page.
  if (!options.continue_token.empty()) {
    auto decoded = Unbase64(options.continue_token);
    size_t sep = decoded ? decoded->find('|') : std::string::npos;
    if (sep == std::string::npos) {
      return StatusError(BadRequest("continue key is not valid: illegal base64 data at input byte 0"));
    }
    result.resource_version = std::strtoull(decoded->substr(0, sep).c_str(), nullptr, 10);
    start = decoded->substr(sep + 1);
    if (result.resource_version < compacted_rv_) {
      return StatusError(
          Expired("The provided continue parameter is too old to display a consistent list result. You can "
                  "start a new "
                  "list without the continue parameter."));
    }
  }
  // Comes after the token checks and before the first visit: a caller that starts its output here
  // has not written anything when the token is refused, and an empty list still gets the call.
  if (begin) begin(result.resource_version);
  auto bit = buckets_.find(BucketKey(type));
  if (bit == buckets_.end()) return result;
  const Bucket& bucket = bit->second;
  std::string prefix = type.namespaced && !ns.empty() ? ns + "/" : "";
  // upper_bound starts strictly after the last key delivered, so paging goes on correctly even if
  // that object has been deleted in the meantime.
  auto it = start.empty() ? bucket.lower_bound(prefix) : bucket.upper_bound(start);
  auto in_range = [&](Bucket::const_iterator i) {
    return i != bucket.end() && (prefix.empty() || i->first.compare(0, prefix.size(), prefix) == 0);
  };
  // A page stops at the first match past its limit: going on to the end of
  // the bucket would make every page cost as much as the whole list.
  bool more = false;
  std::string last_key;
  for (; in_range(it); ++it) {
    if (!options.labels.Matches(Labels(it->second)) || !options.fields.Matches(it->second)) continue;
    // The limit is tested only on a further match. With limit 2 and matches a, b and c, the loop
    // visits a and b, stops at c and makes a token ending in b; with only a and b there is no
    // token. A limit of 0 means no limit.
    if (options.limit > 0 && count >= options.limit) {
      more = true;
      break;
    }
    visit(it->second);
    ++count;
    last_key = it->first;
  }
  if (more) {
    result.continue_token = util::Base64Encode(std::to_string(result.resource_version) + "|" + last_key);
    // The real server only counts the rest when no selector hides part of it;
    // then every object left in the range counts, and the keys of one
    // namespace end where "ns0" ('/' + 1) would begin.
    if (options.labels.Empty() && options.fields.Empty()) {
      result.remaining =
          static_cast<int64_t>(CountKeys(bit->first, bucket, it->first, prefix.empty() ? "" : ns + "0"));
    }
  }
  return result;
}

// Counts the keys from "from" up to, but not including, "to"; an empty "to" means the end of the
// bucket. Two binary searches over a sorted vector of keys replace a walk through the map: for
// ns/a, ns/b and ns/c, from ns/b to ns0 gives 2.
size_t ObjectStore::CountKeys(const std::string& bucket_key, const Bucket& bucket, const std::string& from,
                              const std::string& to) const {
  KeyIndex& index = key_index_[bucket_key];
  // The index is reused while rv_ stands still, as during a run of page requests. Any stored
  // write, even to another type, makes the next call rebuild it.
  if (index.version != rv_ || index.keys.size() != bucket.size()) {
    index.version = rv_;
    index.keys.clear();
    index.keys.reserve(bucket.size());
    for (const auto& entry : bucket) index.keys.push_back(entry.first);
  }
  auto first = std::lower_bound(index.keys.begin(), index.keys.end(), from);
  auto last = to.empty() ? index.keys.end() : std::lower_bound(first, index.keys.end(), to);
  return static_cast<size_t>(last - first);
}

// Shared end of Update and Modify. old refers to the object inside the bucket and is overwritten
// only at the end, so every early return leaves the stored state untouched.
util::Result<json::object> ObjectStore::StoreUpdated(const ResourceType& type, const std::string& key,
                                                     json::object& old, json::object updated,
                                                     bool status_only, bool dry_run) {
  json::object merged;
  // A status write takes nothing but the status from the request; a normal write takes everything
  // but the status, if the type has that subresource. Namespaces are excepted, so a normal update
  // can change their status too.
  if (status_only) {
    merged = old;
    if (auto it = updated.find("status"); it != updated.end()) {
      merged["status"] = it->value();
    } else {
      merged.erase("status");
    }
  } else {
    merged = std::move(updated);
    StoreSecret(type, merged);
    if (HasStatusSubresource(type) && !(type.group.empty() && type.plural == "namespaces")) {
      if (auto it = old.find("status"); it != old.end()) {
        merged["status"] = it->value();
      } else {
        merged.erase("status");
      }
    }
  }
  merged["apiVersion"] = type.GroupVersion();
  merged["kind"] = type.kind;
  json::object& md = Metadata(merged);
  const json::object& old_md = Metadata(old);
  // These fields belong to the server: whatever the request says, the stored value is restored, or
  // the field removed if the stored object lacks it. A client thus cannot undo a deletion by
  // leaving out deletionTimestamp.
  for (const char* f : {"name", "namespace", "uid", "creationTimestamp", "deletionTimestamp", "generation"}) {
    if (auto it = old_md.find(f); it != old_md.end()) {
      md[f] = it->value();
    } else {
      md.erase(f);
    }
  }
  if (HasSpecGeneration(type) && !status_only) {
    auto os = old.find("spec");
    auto ns = merged.find("spec");
    // Changed means that the spec appeared, disappeared or differs. Edits to labels or other
    // metadata leave the generation alone, while a new replica count in the spec takes it from 1
    // to 2.
    bool changed = (os == old.end()) != (ns == merged.end()) ||
                   (os != old.end() && ns != merged.end() && os->value() != ns->value());
    if (changed) md["generation"] = md["generation"].to_number<int64_t>() + 1;
  }
  if (merged == old) return old;  // a no-op write keeps its version, as on the real server
  if (dry_run) return merged;
  md["resourceVersion"] = std::to_string(++rv_);
  std::string bucket = BucketKey(type);
  // A deleted object whose finalizers are all gone is removed.
  bool deleting = md.contains("deletionTimestamp");
  auto fit = md.find("finalizers");
  bool no_finalizers = fit == md.end() || !fit->value().is_array() || fit->value().get_array().empty();
  if (deleting && no_finalizers) {
    // From here on old is a dangling reference, so only merged may be used. Watchers see a single
    // DELETED event carrying the final state, with no MODIFIED before it.
    buckets_[bucket].erase(key);
    Record(bucket, "DELETED", merged, rv_);
    return merged;
  }
  old = merged;
  Record(bucket, "MODIFIED", merged, rv_);
  return merged;
}

util::Result<json::object> ObjectStore::Update(const ResourceType& type, const std::string& ns,
                                               json::object object, bool status_only, bool dry_run) {
  std::lock_guard lock(mu_);
  std::string name = StringAt(object, "metadata", "name");
  auto bit = buckets_.find(BucketKey(type));
  std::string key = ObjectKey(type.namespaced ? ns : "", name);
  if (bit == buckets_.end() || bit->second.count(key) == 0) {
    return StatusError(NotFound(type.group, type.plural, name));
  }
  json::object& old = bit->second[key];
  // Optimistic locking: a request that names a version must name the stored one, and a request
  // without a version overwrites unconditionally.
  std::string want = StringAt(object, "metadata", "resourceVersion");
  if (!want.empty() && want != StringAt(old, "metadata", "resourceVersion")) {
    return StatusError(Conflict(type.group, type.plural, name));
  }
  return StoreUpdated(type, key, old, std::move(object), status_only, dry_run);
}

// Reads, edits and stores under one lock, so no other write can slip in between. edit runs with
// mu_ held and must not call the store; its second argument tells whether the object existed.
util::Result<json::object> ObjectStore::Modify(const ResourceType& type, const std::string& ns,
                                               const std::string& name, const Edit& edit,
                                               bool create_if_missing, bool status_only, bool* created,
                                               bool dry_run) {
  std::unique_lock lock(mu_);
  if (created != nullptr) *created = false;
  std::string key = ObjectKey(type.namespaced ? ns : "", name);
  Bucket& bucket = buckets_[BucketKey(type)];
  auto it = bucket.find(key);
  if (it == bucket.end()) {
    if (!create_if_missing) return StatusError(NotFound(type.group, type.plural, name));
    json::object object;
    TARVEX_RETURN_IF_ERROR(edit(object, false));
    Metadata(object)["name"] = name;
    // Create locks mu_ itself, so the lock has to go first. Should another caller create the same
    // object in that gap, Create reports AlreadyExists.
    lock.unlock();
    auto made = Create(type, ns, std::move(object), dry_run);
    if (made.ok() && created != nullptr) *created = true;
    return made;
  }
  // The edit works on a copy, so a failing one changes nothing. The copy starts with the stored
  // version, and a conflict arises only if the edit puts in a different one.
  json::object copy = it->second;
  TARVEX_RETURN_IF_ERROR(edit(copy, true));
  std::string want = StringAt(copy, "metadata", "resourceVersion");
  if (!want.empty() && want != StringAt(it->second, "metadata", "resourceVersion")) {
    return StatusError(Conflict(type.group, type.plural, name));
  }
  return StoreUpdated(type, key, it->second, std::move(copy), status_only, dry_run);
}

// Deletes without looking at finalizers; that decision is the caller's. The object gets a fresh
// version before the DELETED event, so that watchers can resume after it. A missing key is
// ignored.
void ObjectStore::RemoveLocked(const std::string& bucket, const std::string& key) {
  auto bit = buckets_.find(bucket);
  if (bit == buckets_.end()) return;
  auto it = bit->second.find(key);
  if (it == bit->second.end()) return;
  json::object object = std::move(it->second);
  bit->second.erase(it);
  Metadata(object)["resourceVersion"] = std::to_string(++rv_);
  Record(bucket, "DELETED", object, rv_);
}

void ObjectStore::FinishNamespaceLocked(const std::string& name) {
  for (auto& [bucket, objects] : buckets_) {
    if (bucket == kNamespacesBucket) continue;
    std::string prefix = name + "/";
    // Keys are collected first because RemoveLocked erases from the very map being walked. The
    // slash in the prefix keeps "dev" from taking the objects of "dev2".
    std::vector<std::string> keys;
    for (auto it = objects.lower_bound(prefix);
         it != objects.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      keys.push_back(it->first);
    }
    for (const auto& k : keys) RemoveLocked(bucket, k);
  }
  // The namespace goes last, so watchers see the DELETED events of its contents before its own.
  RemoveLocked(kNamespacesBucket, ObjectKey("", name));
}

util::Result<json::object> ObjectStore::Delete(const ResourceType& type, const std::string& ns,
                                               const std::string& name, bool dry_run) {
  std::lock_guard lock(mu_);
  std::string bucket_key = BucketKey(type);
  std::string key = ObjectKey(type.namespaced ? ns : "", name);
  auto bit = buckets_.find(bucket_key);
  if (bit == buckets_.end() || bit->second.count(key) == 0) {
    return StatusError(NotFound(type.group, type.plural, name));
  }
  json::object& object = bit->second[key];
  json::object& md = Metadata(object);
  bool is_namespace = bucket_key == kNamespacesBucket;
  auto fit = md.find("finalizers");
  bool finalized = fit != md.end() && fit->value().is_array() && !fit->value().get_array().empty();
  // A held namespace acts as if it had a finalizer: it stays in Terminating until ReleaseNamespace
  // is called.
  if (is_namespace && held_namespaces_.count(name) != 0) finalized = true;
  if (dry_run) return object;
  if (finalized) {
    // Only the first delete stamps the time and sends an event; repeating it returns the object
    // unchanged.
    if (!md.contains("deletionTimestamp")) {
      md["deletionTimestamp"] = NowTimestamp();
      if (is_namespace) object["status"] = json::object{{"phase", "Terminating"}};
      md["resourceVersion"] = std::to_string(++rv_);
      Record(bucket_key, "MODIFIED", object, rv_);
    }
    return object;
  }
  // object refers into the bucket and dies with the removal, so the answer is copied beforehand.
  json::object copy = object;
  if (is_namespace) {
    FinishNamespaceLocked(name);
    copy["status"] = json::object{{"phase", "Terminating"}};
  } else {
    RemoveLocked(bucket_key, key);
  }
  return copy;
}

void ObjectStore::HoldNamespace(const std::string& name) {
  std::lock_guard lock(mu_);
  held_namespaces_.insert(name);
}

// Completes a deletion that was waiting for the hold; a namespace nobody has deleted simply loses
// the hold.
void ObjectStore::ReleaseNamespace(const std::string& name) {
  std::lock_guard lock(mu_);
  held_namespaces_.erase(name);
  auto bit = buckets_.find(kNamespacesBucket);
  if (bit == buckets_.end()) return;
  auto it = bit->second.find(ObjectKey("", name));
  if (it == bit->second.end()) return;
  if (Metadata(it->second).contains("deletionTimestamp")) FinishNamespaceLocked(name);
}

// Replay and registration happen under the same lock, so no event is lost or sent twice between
// the two.
util::Result<std::shared_ptr<Watcher>> ObjectStore::Watch(const ResourceType& type, const std::string& ns,
                                                          const WatchOptions& options) {
  std::lock_guard lock(mu_);
  auto w = std::make_shared<Watcher>();
  w->bucket_ = BucketKey(type);
  w->namespace_ = type.namespaced ? ns : "";
  w->labels_ = options.labels;
  w->fields_ = options.fields;
  uint64_t from = options.resource_version.value_or(0);
  // No version, or version 0, means start from the current state: every matching object arrives as
  // ADDED, followed by the bookmark, if asked for, that marks the end of this first batch.
  if (from == 0) {
    auto bit = buckets_.find(w->bucket_);
    if (bit != buckets_.end()) {
      for (const auto& [key, object] : bit->second) {
        WatchEvent ev{"ADDED", object, 0, w->bucket_};
        if (Deliverable(*w, ev)) w->Push(std::move(ev));
      }
    }
    if (options.initial_events_bookmark) {
      json::object bookmark{
          {"kind", type.kind},
          {"apiVersion", type.GroupVersion()},
          {"metadata", json::object{{"resourceVersion", std::to_string(rv_)},
                                    {"annotations", json::object{{"k8s.io/initial-events-end", "true"}}}}}};
      w->Push(WatchEvent{"BOOKMARK", std::move(bookmark), rv_, w->bucket_});
    }
  } else {
    // A start equal to compacted_rv_ is still fine, as the history holds all that came after it.
    // With compacted_rv_ at 5, a start at 4 fails with "too old resource version: 4 (6)".
    if (from < compacted_rv_) {
      return StatusError(Expired("too old resource version: " + std::to_string(from) + " (" +
                                 std::to_string(compacted_rv_ + 1) + ")"));
    }
    for (const auto& ev : history_) {
      if (ev.resource_version > from && Deliverable(*w, ev)) w->Push(ev);
    }
  }
  watchers_.push_back(w);
  return w;
}

// Sees later events of every type and namespace, but gets neither the existing objects nor the
// history.
std::shared_ptr<Watcher> ObjectStore::WatchAll() {
  std::lock_guard lock(mu_);
  auto w = std::make_shared<Watcher>();
  watchers_.push_back(w);
  return w;
}

// Closing wakes a reader blocked in Next. The caller's shared pointer keeps the watcher alive
// after the store lets go of it, so queued events can still be read.
void ObjectStore::Unwatch(const std::shared_ptr<Watcher>& watcher) {
  watcher->Close();
  std::lock_guard lock(mu_);
  watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), watcher), watchers_.end());
}

void ObjectStore::CloseAllWatches() {
  std::lock_guard lock(mu_);
  for (const auto& w : watchers_) w->Close();
  watchers_.clear();
}

// The kept watcher stays registered and misses nothing; the closed ones leave the list at once, so
// Record no longer tests events against them.
void ObjectStore::CloseAllWatchesBut(const std::shared_ptr<Watcher>& keep) {
  std::lock_guard lock(mu_);
  for (const auto& w : watchers_)
    if (w != keep) w->Close();
  watchers_.erase(
      std::remove_if(watchers_.begin(), watchers_.end(), [&](const auto& w) { return w != keep; }),
      watchers_.end());
}

}  // namespace tarvex::kubeserver
