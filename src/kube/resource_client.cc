#include "kube/resource_client.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/serialize.hpp>
#include <utility>

#include "kube/api_error.h"
#include "kube/objects.h"
#include "kube/path_segment.h"
#include "kube/query.h"
#include "kube/rest_transport.h"
#include "kube/watcher_impl.h"

namespace tarvex::kube {
namespace json = boost::json;

ResourceClient::ResourceClient(std::shared_ptr<RestTransport> transport, GroupVersionResource gvr,
                               std::string ns)
    : transport_(std::move(transport)), gvr_(std::move(gvr)), ns_(std::move(ns)) {}

void ResourceClient::Preconnect(size_t n) const { transport_->Preconnect(n); }

std::string ResourceClient::CollectionPath() const {
  std::string path = gvr_.Group.empty() ? "/api/" + gvr_.Version : "/apis/" + gvr_.Group + "/" + gvr_.Version;
  if (!ns_.empty()) path += "/namespaces/" + QueryEscape(ns_);
  return path + "/" + gvr_.Resource;
}

std::string ResourceClient::ObjectPath(const std::string& name, const std::string& subresource) const {
  std::string path = CollectionPath() + "/" + QueryEscape(name);
  if (!subresource.empty()) path += "/" + subresource;
  return path;
}

namespace {

// An empty name would address the collection instead of an object.
util::Status NeedName(const std::string& name) {
  if (name.empty()) return util::Error::New("resource name may not be empty");
  return util::Ok();
}

}  // namespace

util::Status ResourceClient::checkPath(const std::string& name, const std::string& subresource) const {
  return ValidatePathSegments(ns_, name, subresource);
}

namespace {}  // namespace

util::Result<json::object> ResourceClient::Get(const std::string& name) const {
  TARVEX_RETURN_IF_ERROR(NeedName(name));
  TARVEX_RETURN_IF_ERROR(checkPath(name));
  return transport_->DoObject("GET", ObjectPath(name));
}

namespace {

// Asks for the pages of a list one after the other (limit and continue).
// With page_memory each page is parsed into a memory resource of its own,
// released with the last of the page's values; otherwise into the default
// heap, so that items move into a joined list without a copy.
util::Status ForEachPage(RestTransport& transport, const std::string& collection, const ListOptions& options,
                         bool page_memory, const std::function<util::Status(ListPage&&)>& on_page) {
  std::string cont;
  int64_t limit = options.Limit;
  bool restarted = false;
  for (;;) {
    Query q;
    if (!options.LabelSelector.empty()) q.Add("labelSelector", options.LabelSelector);
    if (!options.FieldSelector.empty()) q.Add("fieldSelector", options.FieldSelector);
    if (limit > 0) q.Add("limit", std::to_string(limit));
    if (!cont.empty()) q.Add("continue", cont);
    json::storage_ptr sp;
    if (page_memory) sp = json::make_shared_resource<json::monotonic_resource>();
    auto page = transport.DoObject("GET", collection + q.Encode(), "", "", sp);
    if (!page.ok()) {
      // An expired continue token: list everything in one go, as kubectl's
      // pager does.
      if (!cont.empty() && IsGone(page.error())) {
        cont.clear();
        limit = 0;
        restarted = true;
        continue;
      }
      return page.error();
    }
    json::object& obj = *page;
    auto take_items = [&obj, &sp]() -> json::array {
      if (auto* items = obj.if_contains("items"); items != nullptr && items->is_array()) {
        // Moved, not assigned: the array keeps the memory it was parsed into.
        return std::move(items->get_array());
      }
      return json::array(sp);
    };
    ListPage p{take_items(), StringField(obj, {"metadata", "resourceVersion"}), StringField(obj, {"kind"}),
               StringField(obj, {"apiVersion"}), std::exchange(restarted, false)};
    cont = StringField(obj, {"metadata", "continue"});
    TARVEX_RETURN_IF_ERROR(on_page(std::move(p)));
    if (cont.empty() || limit <= 0) break;
  }
  return util::Ok();
}

}  // namespace

util::Result<ObjectList> ResourceClient::List(const ListOptions& options) const {
  TARVEX_RETURN_IF_ERROR(checkPath());
  ObjectList out;
  bool first = true;
  auto st = ForEachPage(*transport_, CollectionPath(), options, false, [&](ListPage&& page) {
    if (page.Restarted) {
      out = ObjectList{};
      first = true;
    }
    if (first) {
      out.Kind = std::move(page.Kind);
      out.APIVersion = std::move(page.APIVersion);
    }
    out.ResourceVersion = std::move(page.ResourceVersion);
    if (first && out.Items.empty()) {
      out.Items = std::move(page.Items);
    } else {
      out.Items.reserve(out.Items.size() + page.Items.size());
      for (auto& item : page.Items) out.Items.push_back(std::move(item));
    }
    first = false;
    return util::Ok();
  });
  if (!st.ok()) return st.error();
  return out;
}

util::Status ResourceClient::ListPages(const ListOptions& options,
                                       const std::function<util::Status(ListPage&&)>& on_page) const {
  TARVEX_RETURN_IF_ERROR(checkPath());
  return ForEachPage(*transport_, CollectionPath(), options, true, on_page);
}

util::Status ResourceClient::ListStream(const ListOptions& options,
                                        const std::function<bool(std::string_view)>& on_data) const {
  TARVEX_RETURN_IF_ERROR(checkPath());
  Query q;
  if (!options.LabelSelector.empty()) q.Add("labelSelector", options.LabelSelector);
  if (!options.FieldSelector.empty()) q.Add("fieldSelector", options.FieldSelector);
  return transport_->Stream(CollectionPath() + q.Encode(), on_data, transport::CancelToken(),
                            RestTransport::Silence::kBounded);
}

util::Status ResourceClient::ListPageStream(const ListOptions& options, const std::string& continue_token,
                                            const std::function<bool(std::string_view)>& on_data) const {
  Query q;
  if (!options.LabelSelector.empty()) q.Add("labelSelector", options.LabelSelector);
  if (!options.FieldSelector.empty()) q.Add("fieldSelector", options.FieldSelector);
  if (options.Limit > 0) q.Add("limit", std::to_string(options.Limit));
  if (!continue_token.empty()) q.Add("continue", continue_token);
  return transport_->Stream(CollectionPath() + q.Encode(), on_data, transport::CancelToken(),
                            RestTransport::Silence::kBounded);
}

namespace {
void AddWriteOptions(Query& q, const std::string& field_manager, bool dry_run) {
  if (dry_run) q.Add("dryRun", "All");
  if (!field_manager.empty()) q.Add("fieldManager", field_manager);
}
}  // namespace

util::Result<json::object> ResourceClient::Create(const json::object& object,
                                                  const CreateOptions& options) const {
  TARVEX_RETURN_IF_ERROR(checkPath());
  Query q;
  AddWriteOptions(q, options.FieldManager, options.DryRun);
  return transport_->DoObject("POST", CollectionPath() + q.Encode(), json::serialize(object),
                              "application/json");
}

util::Result<json::object> ResourceClient::Update(const json::object& object,
                                                  const UpdateOptions& options) const {
  std::string name = Name(object);
  TARVEX_RETURN_IF_ERROR(NeedName(name));
  TARVEX_RETURN_IF_ERROR(checkPath(name));
  Query q;
  AddWriteOptions(q, options.FieldManager, options.DryRun);
  return transport_->DoObject("PUT", ObjectPath(name) + q.Encode(), json::serialize(object),
                              "application/json");
}

util::Result<json::object> ResourceClient::UpdateStatus(const json::object& object,
                                                        const UpdateOptions& options) const {
  std::string name = Name(object);
  TARVEX_RETURN_IF_ERROR(NeedName(name));
  TARVEX_RETURN_IF_ERROR(checkPath(name));
  Query q;
  AddWriteOptions(q, options.FieldManager, options.DryRun);
  return transport_->DoObject("PUT", ObjectPath(name, "status") + q.Encode(), json::serialize(object),
                              "application/json");
}

util::Status ResourceClient::Delete(const std::string& name, const DeleteOptions& options) const {
  TARVEX_RETURN_IF_ERROR(NeedName(name));
  TARVEX_RETURN_IF_ERROR(checkPath(name));
  std::string body;
  if (!options.PropagationPolicy.empty() || options.GracePeriodSeconds || options.DryRun) {
    json::object opts{{"kind", "DeleteOptions"}, {"apiVersion", "v1"}};
    if (!options.PropagationPolicy.empty()) opts["propagationPolicy"] = options.PropagationPolicy;
    if (options.GracePeriodSeconds) opts["gracePeriodSeconds"] = *options.GracePeriodSeconds;
    if (options.DryRun) opts["dryRun"] = json::array{"All"};
    body = json::serialize(opts);
  }
  TARVEX_RETURN_IF_ERROR(
      transport_->Do("DELETE", ObjectPath(name), body, body.empty() ? "" : "application/json"));
  return util::Ok();
}

util::Result<json::object> ResourceClient::Patch(const std::string& name, PatchType type,
                                                 const std::string& patch,
                                                 const std::string& subresource) const {
  TARVEX_RETURN_IF_ERROR(NeedName(name));
  TARVEX_RETURN_IF_ERROR(checkPath(name, subresource));
  const char* content_type = type == PatchType::Merge  ? "application/merge-patch+json"
                             : type == PatchType::JSON ? "application/json-patch+json"
                                                       : "application/strategic-merge-patch+json";
  return transport_->DoObject("PATCH", ObjectPath(name, subresource), patch, content_type);
}

util::Result<json::object> ResourceClient::Apply(const std::string& name, const json::object& object,
                                                 const ApplyOptions& options) const {
  TARVEX_RETURN_IF_ERROR(NeedName(name));
  TARVEX_RETURN_IF_ERROR(checkPath(name));
  if (options.FieldManager.empty()) return util::Error::New("fieldManager is required for apply requests");
  Query q;
  AddWriteOptions(q, options.FieldManager, options.DryRun);
  if (options.Force) q.Add("force", "true");
  // JSON is YAML, so the object goes as it is.
  return transport_->DoObject("PATCH", ObjectPath(name) + q.Encode(), json::serialize(object),
                              "application/apply-patch+yaml");
}

util::Result<std::unique_ptr<Watcher>> ResourceClient::Watch(const ListOptions& options) const {
  TARVEX_RETURN_IF_ERROR(checkPath());
  return StartWatch(*this, transport_, options);
}

}  // namespace tarvex::kube
