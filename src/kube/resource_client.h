#pragma once

// Access to one resource of one API group and version, cluster-wide or in a
// namespace: the operations of the Kubernetes dynamic client over plain JSON
// objects.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kube/watch.h"
#include "util/error.h"

namespace tarvex::kube {

class RestTransport;

struct GroupVersionResource {
  std::string Group;  // "" for the core group
  std::string Version;
  std::string Resource;  // plural, lower case: "pods", "volumes"
};

struct ListOptions {
  std::string LabelSelector;  // "app=x,tier=y"
  std::string FieldSelector;
  // Page size; every page is fetched and joined (limit and continue). 0 asks
  // for everything in one response.
  int64_t Limit = 500;
  // For Watch: where to start. Empty: the watch first lists the current
  // objects (delivered as ADDED events) and then watches from there.
  std::string ResourceVersion;
  // For Watch: how long the server keeps one watch request open (seconds;
  // 0: the server's default). The watch is resumed when the server ends it.
  int64_t TimeoutSeconds = 0;
};

struct ObjectList {
  boost::json::array Items;     // the objects, in the server's order
  std::string ResourceVersion;  // of the list, to start a watch from
  std::string Kind;             // "PodList", ...
  std::string APIVersion;
};

// One page of a list, as ListPages hands it over.
struct ListPage {
  // The page's objects, in the server's order. Their memory is the page's
  // own and goes when the last of them does: keep what is needed by value
  // rather than the objects, so that each page's memory is released before
  // the next page arrives.
  boost::json::array Items;
  std::string ResourceVersion;  // of the list at this page
  std::string Kind;             // "PodList", ...
  std::string APIVersion;
  // The server expired the continue token of the next page, so the listing
  // began again from the start, in one page: drop what earlier pages gave.
  bool Restarted = false;
};

struct CreateOptions {
  std::string FieldManager;
  bool DryRun = false;
};

struct UpdateOptions {
  std::string FieldManager;
  bool DryRun = false;
};

struct DeleteOptions {
  // "Background", "Foreground", "Orphan"; empty: the server's default.
  std::string PropagationPolicy;
  std::optional<int64_t> GracePeriodSeconds;
  bool DryRun = false;
};

struct ApplyOptions {
  std::string FieldManager = "tarvexctl";  // required by the server
  bool Force = false;
  bool DryRun = false;
};

enum class PatchType {
  Merge,           // application/merge-patch+json
  JSON,            // application/json-patch+json
  StrategicMerge,  // application/strategic-merge-patch+json
};

// Cheap to copy; copies share the connection.
class ResourceClient {
 public:
  // An empty namespace means cluster-scoped, or all namespaces for a
  // namespaced resource (List and Watch only).
  ResourceClient(std::shared_ptr<RestTransport> transport, GroupVersionResource gvr, std::string ns = "");

  const GroupVersionResource& Resource() const { return gvr_; }
  const std::string& Namespace() const { return ns_; }

  util::Result<boost::json::object> Get(const std::string& name) const;
  // Every page, joined; each page is parsed once and its items moved.
  util::Result<ObjectList> List(const ListOptions& options = {}) const;
  // Every page in turn, each handed to on_page before the next is asked for,
  // so that a caller keeping a little of each object never holds the whole
  // list. An error from on_page ends the listing and is returned.
  util::Status ListPages(const ListOptions& options,
                         const std::function<util::Status(ListPage&& page)>& on_page) const;
  // One list request for everything (no paging), its body handed to on_data
  // piece by piece as it arrives, for callers that parse as they read and
  // keep a few fields of each object. on_data returning false ends it.
  util::Status ListStream(const ListOptions& options,
                          const std::function<bool(std::string_view body)>& on_data) const;
  // One page of a list: options.Limit objects (0: all) from the continue
  // token (empty: the first page), its body handed to on_data piece by
  // piece as it arrives. For callers that read the next page's token early
  // and ask for it before this page's last byte.
  util::Status ListPageStream(const ListOptions& options, const std::string& continue_token,
                              const std::function<bool(std::string_view body)>& on_data) const;
  util::Result<boost::json::object> Create(const boost::json::object& object,
                                           const CreateOptions& options = {}) const;
  // PUT of the object under its metadata.name.
  util::Result<boost::json::object> Update(const boost::json::object& object,
                                           const UpdateOptions& options = {}) const;
  // PUT of the status sub-resource.
  util::Result<boost::json::object> UpdateStatus(const boost::json::object& object,
                                                 const UpdateOptions& options = {}) const;
  util::Status Delete(const std::string& name, const DeleteOptions& options = {}) const;
  util::Result<boost::json::object> Patch(const std::string& name, PatchType type, const std::string& patch,
                                          const std::string& subresource = "") const;
  // Server-side apply (PATCH application/apply-patch+yaml) of the object
  // under `name`.
  util::Result<boost::json::object> Apply(const std::string& name, const boost::json::object& object,
                                          const ApplyOptions& options) const;
  // Starts a watch. A watch the server ends is resumed from the last resource
  // version seen; when that version is too old (410 Gone, Expired) the
  // objects are listed afresh and the differences delivered as events.
  util::Result<std::unique_ptr<Watcher>> Watch(const ListOptions& options = {}) const;

  // Opens up to n connections to the server ahead of requests about to be
  // sent together, by this client or another over the same transport
  // (RestTransport::Preconnect).
  void Preconnect(size_t n) const;

  // The request path of this resource ("/api/v1/namespaces/ns/pods"), and of
  // one object, optionally with a sub-resource.
  std::string CollectionPath() const;
  std::string ObjectPath(const std::string& name, const std::string& subresource = "") const;

 private:
  // The namespace, name and sub-resource each make one path segment: "..",
  // "." and texts holding "/" or "%" are refused before any request.
  util::Status checkPath(const std::string& name = "", const std::string& subresource = "") const;

  std::shared_ptr<RestTransport> transport_;
  GroupVersionResource gvr_;
  std::string ns_;
};

}  // namespace tarvex::kube
