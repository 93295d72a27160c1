#include "kubeserver/crd.h"

#include <boost/json/array.hpp>

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

std::string Text(const json::object& o, const char* key) {
  auto* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : "";
}

std::vector<std::string> Texts(const json::object& o, const char* key) {
  std::vector<std::string> out;
  auto* v = o.if_contains(key);
  if (v == nullptr || !v->is_array()) return out;
  for (const auto& s : v->get_array()) {
    if (s.is_string()) out.emplace_back(s.get_string());
  }
  return out;
}

}  // namespace

std::vector<ResourceType> TypesFromCrd(const json::object& crd) {
  std::vector<ResourceType> types;
  auto* spec = crd.if_contains("spec");
  if (spec == nullptr || !spec->is_object()) return types;
  const json::object& s = spec->get_object();
  auto* names = s.if_contains("names");
  if (names == nullptr || !names->is_object()) return types;
  const json::object& n = names->get_object();
  ResourceType base;
  base.group = Text(s, "group");
  base.kind = Text(n, "kind");
  base.plural = Text(n, "plural");
  base.singular = Text(n, "singular");
  base.short_names = Texts(n, "shortNames");
  base.categories = Texts(n, "categories");
  base.namespaced = Text(s, "scope") != "Cluster";
  if (base.group.empty() || base.kind.empty() || base.plural.empty()) return types;
  auto* versions = s.if_contains("versions");
  if (versions == nullptr || !versions->is_array()) return types;
  for (const auto& v : versions->get_array()) {
    if (!v.is_object()) continue;
    const json::object& vo = v.get_object();
    auto* served = vo.if_contains("served");
    if (served != nullptr && served->is_bool() && !served->get_bool()) continue;
    ResourceType t = base;
    t.version = Text(vo, "name");
    if (t.version.empty()) continue;
    if (auto* subs = vo.if_contains("subresources"); subs != nullptr && subs->is_object()) {
      if (subs->get_object().contains("status")) t.subresources.push_back("status");
      if (subs->get_object().contains("scale")) t.subresources.push_back("scale");
    }
    types.push_back(std::move(t));
  }
  return types;
}

void InstallCrd(ResourceCatalog& catalog, ObjectStore& store, const json::object& crd) {
  for (auto& t : TypesFromCrd(crd)) catalog.Add(std::move(t));
  auto type = catalog.Find("apiextensions.k8s.io", "v1", "customresourcedefinitions");
  std::string name = StringAt(crd, "metadata", "name");
  if (!type || name.empty()) return;
  (void)store.Modify(
      *type, "", name,
      [](json::object& object, bool) {
        std::string now = NowTimestamp();
        json::object names;
        if (auto* spec = object.if_contains("spec"); spec != nullptr && spec->is_object()) {
          if (auto* n = spec->get_object().if_contains("names"); n != nullptr && n->is_object())
            names = n->get_object();
        }
        object["status"] = json::object{
            {"acceptedNames", std::move(names)},
            {"conditions", json::array{json::object{{"type", "NamesAccepted"},
                                                    {"status", "True"},
                                                    {"reason", "NoConflicts"},
                                                    {"message", "no conflicts found"},
                                                    {"lastTransitionTime", now}},
                                       json::object{{"type", "Established"},
                                                    {"status", "True"},
                                                    {"reason", "InitialNamesAccepted"},
                                                    {"message", "the initial names have been accepted"},
                                                    {"lastTransitionTime", now}}}},
            {"storedVersions", json::array{}}};
        Metadata(object).erase("resourceVersion");
        return util::Ok();
      },
      false, true);
}

}  // namespace tarvex::kubeserver
