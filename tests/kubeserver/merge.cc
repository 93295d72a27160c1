/*
 * Applies Kubernetes patches to a JSON value in place and converts YAML text to JSON. MergePatch
 * and StrategicMergePatch walk patch and target together, and the strategic form also merges lists
 * of objects by a key they share and obeys "$" directives. JsonPatch runs a list of operations in
 * order, finding places in the document through Parent, Find, Add and Remove. Errors come back as
 * a Status or Result, and operations done before a failing one stay applied, so a caller that
 * needs all or nothing must patch a copy.
 */
#include "kubeserver/merge.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdlib>

#include "encoding/json_value.h"
#include "encoding/yaml_reader.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

// Objects are merged member by member, null deletes a member, and anything else, arrays included,
// replaces the old value whole. With {"a":{"b":null,"c":1}} on {"a":5}, the 5 becomes an empty
// object, removing "b" does nothing and the result is {"a":{"c":1}}.
void MergePatch(json::value& target, const json::value& patch) {
  if (!patch.is_object()) {
    target = patch;
    return;
  }
  if (!target.is_object()) target = json::object();
  json::object& t = target.get_object();
  for (const auto& [key, value] : patch.get_object()) {
    if (value.is_null()) {
      t.erase(key);
    } else {
      // For a missing key, t[key] creates a null, which the recursive call then replaces or turns
      // into an object.
      MergePatch(t[key], value);
    }
  }
}

namespace {

bool IsDirective(std::string_view key) { return !key.empty() && key[0] == '$'; }

// A new value as stored: directive keys removed at every depth.
json::value Clean(const json::value& v) {
  if (v.is_object()) {
    json::object o;
    for (const auto& [k, e] : v.get_object()) {
      if (!IsDirective(k)) o[k] = Clean(e);
    }
    return o;
  }
  if (v.is_array()) {
    json::array a;
    for (const auto& e : v.get_array()) {
      // Elements that carry "$patch" are instructions to a merge, not data, so they are left out
      // of a stored list.
      if (e.is_object() && e.get_object().contains("$patch")) continue;
      a.push_back(Clean(e));
    }
    return a;
  }
  return v;
}

// Picks the first key in this order that each element of both lists has. If one port lacks "name"
// but all have "containerPort", the latter is used. An empty patch list or a list of plain values
// gives "", which makes Strategic replace the list; an empty target puts no limit on the choice.
std::string MergeKey(const json::array& patch, const json::array& target) {
  for (const char* key : {"name", "containerPort", "port", "mountPath", "devicePath", "type", "ip"}) {
    bool all = !patch.empty();
    for (const auto* list : {&patch, &target}) {
      for (const auto& e : *list) {
        if (!e.is_object() || !e.get_object().contains(key)) all = false;
      }
    }
    if (all) return key;
  }
  return "";
}

// Declared ahead because Strategic and MergeList call each other.
void MergeList(json::array& target, const json::array& patch, const std::string& key);

void Strategic(json::value& target, const json::value& patch) {
  if (!patch.is_object()) {
    target = Clean(patch);
    return;
  }
  const json::object& p = patch.get_object();
  if (auto* directive = p.if_contains("$patch"); directive != nullptr && *directive == "replace") {
    // The patch becomes the new value without merging, and Clean strips the "$patch" key itself.
    target = Clean(patch);
    return;
  }
  if (!target.is_object()) target = json::object();
  json::object& t = target.get_object();
  for (const auto& [k, v] : p) {
    std::string_view key = k;
    const std::string_view kDelete = "$deleteFromPrimitiveList/";
    if (key.substr(0, kDelete.size()) == kDelete && v.is_array()) {
      // The rest of the key names the list to filter: "$deleteFromPrimitiveList/x" with ["a"]
      // turns x from ["a","b"] into ["b"]. If x is absent or not a list, nothing changes.
      auto it = t.find(key.substr(kDelete.size()));
      if (it != t.end() && it->value().is_array()) {
        json::array kept;
        for (const auto& e : it->value().get_array()) {
          if (std::find(v.get_array().begin(), v.get_array().end(), e) == v.get_array().end())
            kept.push_back(e);
        }
        it->value() = std::move(kept);
      }
      continue;
    }
    // Other "$" keys are dropped so that they do not end up as members of the target.
    if (IsDirective(key)) continue;
    if (v.is_null()) {
      t.erase(key);
      continue;
    }
    auto it = t.find(key);
    if (v.is_array() && it != t.end() && it->value().is_array()) {
      std::string merge_key = MergeKey(v.get_array(), it->value().get_array());
      if (!merge_key.empty()) {
        MergeList(it->value().get_array(), v.get_array(), merge_key);
        continue;
      }
    }
    if (v.is_object()) {
      // Recursing even for a new key, which starts as null, lets nulls and directives inside the
      // new object be handled like those in an existing one.
      Strategic(t[key], v);
    } else {
      t[key] = Clean(v);
    }
  }
}

// Needs a key that each element of both lists has, as MergeKey ensures, because at() throws on a
// missing one. Matched elements are merged where they stand and new ones go to the end, so the
// target's order is kept.
void MergeList(json::array& target, const json::array& patch, const std::string& key) {
  for (const auto& pe : patch) {
    const json::object& po = pe.get_object();
    const json::value& id = po.at(key);
    auto match = std::find_if(target.begin(), target.end(),
                              [&](const json::value& te) { return te.get_object().at(key) == id; });
    auto* directive = po.if_contains("$patch");
    if (directive != nullptr && *directive == "delete") {
      // Deleting an element that is not there is no error.
      if (match != target.end()) target.erase(match);
      continue;
    }
    if (match != target.end()) {
      Strategic(*match, pe);
    } else {
      target.push_back(Clean(pe));
    }
  }
}

// Decodes "~1" to "/" and "~0" to "~" in a single pass, so a decoded "~" is not read again: "~01"
// gives "~1", not "/".
std::string Unescape(std::string s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '~' && i + 1 < s.size() && (s[i + 1] == '0' || s[i + 1] == '1')) {
      out += s[i + 1] == '0' ? '~' : '/';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The parent container of pointer's target and the last token.
util::Result<std::pair<json::value*, std::string>> Parent(json::value& root, const std::string& pointer) {
  if (pointer.empty() || pointer[0] != '/') return util::Errorf("invalid json pointer {}", pointer);
  json::value* cur = &root;
  size_t start = 1;
  while (true) {
    size_t slash = pointer.find('/', start);
    // The pointer is split before it is unescaped, so an escaped slash stays inside its token.
    std::string token =
        Unescape(pointer.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    // The last token is returned unchecked, because Add may be about to create it. For "/a/b" this
    // is the value at "a" together with "b".
    if (slash == std::string::npos) return std::make_pair(cur, token);
    if (cur->is_object()) {
      auto it = cur->get_object().find(token);
      if (it == cur->get_object().end()) return util::Errorf("path {} does not exist", pointer);
      cur = &it->value();
    } else if (cur->is_array()) {
      size_t i = std::strtoul(token.c_str(), nullptr, 10);
      if (i >= cur->get_array().size()) return util::Errorf("path {} does not exist", pointer);
      cur = &cur->get_array()[i];
    } else {
      return util::Errorf("path {} does not exist", pointer);
    }
    start = slash + 1;
  }
}

util::Result<json::value*> Find(json::value& root, const std::string& pointer) {
  // An empty pointer means the whole document. Parent rejects it, so Find and Add handle it
  // themselves, while Remove reports an error.
  if (pointer.empty()) return &root;
  TARVEX_ASSIGN_OR_RETURN(auto p, Parent(root, pointer));
  auto [parent, token] = p;
  if (parent->is_object()) {
    auto it = parent->get_object().find(token);
    if (it == parent->get_object().end()) return util::Errorf("path {} does not exist", pointer);
    return &it->value();
  }
  if (parent->is_array()) {
    size_t i = std::strtoul(token.c_str(), nullptr, 10);
    if (i >= parent->get_array().size()) return util::Errorf("path {} does not exist", pointer);
    return &parent->get_array()[i];
  }
  return util::Errorf("path {} does not exist", pointer);
}

util::Status Add(json::value& root, const std::string& path, const json::value& value) {
  if (path.empty()) {
    root = value;
    return util::Ok();
  }
  TARVEX_ASSIGN_OR_RETURN(auto p, Parent(root, path));
  auto [parent, token] = p;
  if (parent->is_object()) {
    // On an object, add also overwrites a member that already exists.
    parent->get_object()[token] = value;
  } else if (parent->is_array()) {
    auto& a = parent->get_array();
    if (token == "-") {
      a.push_back(value);
    } else {
      size_t i = std::strtoul(token.c_str(), nullptr, 10);
      // An index equal to the size is allowed and appends, unlike in Find and Remove, where the
      // element has to exist.
      if (i > a.size()) return util::Errorf("path {} does not exist", path);
      a.insert(a.begin() + static_cast<std::ptrdiff_t>(i), value);
    }
  } else {
    return util::Errorf("path {} does not exist", path);
  }
  return util::Ok();
}

util::Result<json::value> Remove(json::value& root, const std::string& path) {
  TARVEX_ASSIGN_OR_RETURN(auto p, Parent(root, path));
  auto [parent, token] = p;
  if (parent->is_object()) {
    auto it = parent->get_object().find(token);
    if (it == parent->get_object().end()) return util::Errorf("path {} does not exist", path);
    // Copied out before the erase, since a move operation needs the removed value.
    json::value v = it->value();
    parent->get_object().erase(it);
    return v;
  }
  if (parent->is_array()) {
    auto& a = parent->get_array();
    size_t i = std::strtoul(token.c_str(), nullptr, 10);
    if (i >= a.size()) return util::Errorf("path {} does not exist", path);
    json::value v = a[i];
    a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
    return v;
  }
  return util::Errorf("path {} does not exist", path);
}

}  // namespace

void StrategicMergePatch(json::value& target, const json::value& patch) { Strategic(target, patch); }

util::Status JsonPatch(json::value& target, const json::value& operations) {
  if (!operations.is_array()) return util::Error::New("json patch must be an array of operations");
  for (const auto& opv : operations.get_array()) {
    if (!opv.is_object()) return util::Error::New("json patch operation must be an object");
    const auto& op = opv.get_object();
    // A missing or non-string member reads as "", so an operation without "op" ends in the
    // unexpected kind error.
    auto str = [&](const char* k) -> std::string {
      auto it = op.find(k);
      return it != op.end() && it->value().is_string() ? std::string(it->value().get_string()) : "";
    };
    std::string kind = str("op");
    std::string path = str("path");
    const json::value* value = op.if_contains("value");
    if (kind == "add" || kind == "replace") {
      // A null pointer means the member is absent; an explicit JSON null is a valid value and
      // passes.
      if (value == nullptr) return util::Errorf("missing value for {} operation", kind);
      if (kind == "replace") {
        // Going through Find makes replace fail on a path that does not exist, where add would
        // create the member.
        TARVEX_ASSIGN_OR_RETURN(auto found, Find(target, path));
        *found = *value;
      } else {
        TARVEX_RETURN_IF_ERROR(Add(target, path, *value));
      }
    } else if (kind == "remove") {
      TARVEX_RETURN_IF_ERROR(Remove(target, path));
    } else if (kind == "move" || kind == "copy") {
      std::string from = str("from");
      // Holds a copy, because Find's pointer leads into target and Add may change the container it
      // points to.
      json::value v;
      if (kind == "move") {
        // The value is removed first, so the destination is resolved without it: moving /0 to /1
        // in [x,y,z] leaves [y,z] and then gives [y,x,z].
        TARVEX_ASSIGN_OR_RETURN(auto removed, Remove(target, from));
        v = removed;
      } else {
        TARVEX_ASSIGN_OR_RETURN(auto found, Find(target, from));
        v = *found;
      }
      TARVEX_RETURN_IF_ERROR(Add(target, path, v));
    } else if (kind == "test") {
      TARVEX_ASSIGN_OR_RETURN(auto found, Find(target, path));
      // A failed test ends the patch, so the operations after it are not run.
      if (value == nullptr || *found != *value) return util::Errorf("testing value {} failed", path);
    } else {
      return util::Errorf("unexpected kind of json patch operation: {}", kind);
    }
  }
  return util::Ok();
}

util::Result<json::value> YamlToJson(const std::string& text) {
  auto doc = encoding::ParseYAML(text);
  if (!doc.ok()) return util::Wrapf(doc.error(), "error converting YAML to JSON: {}");
  return encoding::ToJSONValue(*doc);
}

}  // namespace tarvex::kubeserver
