#include "kube/kubeconfig_decode.h"

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "encoding/json_value.h"
#include "encoding/node.h"
#include "encoding/yaml_reader.h"
#include "util/base64.h"

namespace tarvex::kube {
namespace {

namespace fs = std::filesystem;
using encoding::Node;

// A mapping's entries in byte order of their keys: the order in which Go's
// decoder meets them, since the YAML-to-JSON step writes keys sorted.
std::vector<const Node::Entry*> SortedEntries(const Node& map) {
  std::vector<const Node::Entry*> out;
  for (const auto& e : map.Entries()) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return out;
}

// Decodes into typed values, keeping only the first fault as Go's decoder
// does (it goes on and fills what it can, then returns the first error).
class Decoder {
 public:
  explicit Decoder(std::string dir) : dir_(std::move(dir)) {}

  const std::optional<util::Error>& Fault() const { return fault_; }

  // A field of Go type `type` inside the struct `owner`, at the key path
  // `path` ("clusters.cluster.server").
  struct Field {
    const char* owner;
    std::string path;
  };

  void TypeError(const Node& n, const Field& f, const std::string& type) {
    Save(util::Errorf("json: cannot unmarshal {} into Go struct field {}.{} of type {}",
                      encoding::KindName(n.kind()), f.owner, f.path, type));
  }
  void Save(util::Error e) {
    if (!fault_) fault_ = std::move(e);
  }

  std::string String(const Node& n, const Field& f, const std::string& type = "string") {
    if (n.IsNull()) return "";
    if (n.kind() != Node::Kind::String) {
      TypeError(n, f, type);
      return "";
    }
    return n.AsString();
  }

  bool Bool(const Node& n, const Field& f) {
    if (n.IsNull()) return false;
    if (n.kind() != Node::Kind::Bool) {
      TypeError(n, f, "bool");
      return false;
    }
    return n.AsBool();
  }

  // A []byte field: a Base64 text.
  std::string Bytes(const Node& n, const Field& f) {
    if (n.IsNull()) return "";
    if (n.kind() != Node::Kind::String) {
      TypeError(n, f, "[]uint8");
      return "";
    }
    auto decoded = util::Base64Decode(n.AsString());
    if (!decoded.ok()) {
      Save(decoded.error());
      return "";
    }
    return *decoded;
  }

  std::vector<std::string> Strings(const Node& n, const Field& f) {
    std::vector<std::string> out;
    if (!List(n, f, "[]string")) return out;
    for (const auto& item : n.Items()) out.push_back(String(item, f));
    return out;
  }

  // Whether n can fill a Go slice; null is an empty one.
  bool List(const Node& n, const Field& f, const std::string& type) {
    if (n.IsNull()) return false;
    if (n.kind() != Node::Kind::Sequence) {
      TypeError(n, f, type);
      return false;
    }
    return true;
  }
  // Whether n can fill a Go struct or map; null leaves it empty.
  bool Object(const Node& n, const Field& f, const std::string& type) {
    if (n.IsNull()) return false;
    if (n.kind() != Node::Kind::Mapping) {
      TypeError(n, f, type);
      return false;
    }
    return true;
  }

  std::string Path(const std::string& path) const {
    if (path.empty() || fs::path(path).is_absolute()) return path;
    return (fs::path(dir_) / path).lexically_normal().string();
  }

  // extensions: a list of {name, extension}; an extension may hold anything.
  // Returns the extension named `wanted` as JSON text ("" when absent); a
  // name given twice keeps its last extension, as Go's map of them does.
  std::string Extensions(const Node& n, const std::string& path, const std::string& wanted = "") {
    std::string found;
    if (!List(n, {Owner(path), path}, "[]v1.NamedExtension")) return found;
    for (const auto& item : n.Items()) {
      if (!Object(item, {Owner(path), path}, "v1.NamedExtension")) continue;
      std::string name;
      const Node* extension = nullptr;
      for (const auto* e : SortedEntries(item)) {
        if (e->first == "name") name = String(e->second, {"NamedExtension", path + ".name"});
        if (e->first == "extension") extension = &e->second;
      }
      if (!wanted.empty() && name == wanted) {
        found = extension == nullptr || extension->IsNull()
                    ? std::string()
                    : boost::json::serialize(encoding::ToJSONValue(*extension));
      }
    }
    return found;
  }

 private:
  // The struct that holds an "extensions" list at this path.
  static const char* Owner(const std::string& path) {
    if (path == "extensions") return "Config";
    if (path == "preferences.extensions") return "Preferences";
    if (path == "clusters.cluster.extensions") return "Cluster";
    if (path == "contexts.context.extensions") return "Context";
    return "AuthInfo";
  }

  std::string dir_;
  std::optional<util::Error> fault_;
};

void DecodeExec(Decoder& d, const Node& n, ExecConfig& e) {
  const std::string at = "users.user.exec";
  for (const auto* kv : SortedEntries(n)) {
    const auto& [key, v] = *kv;
    Decoder::Field f{"ExecConfig", at + "." + key};
    if (key == "apiVersion") {
      e.APIVersion = d.String(v, f);
    } else if (key == "args") {
      e.Args = d.Strings(v, f);
    } else if (key == "command") {
      e.Command = d.String(v, f);
    } else if (key == "env") {
      if (!d.List(v, f, "[]v1.ExecEnvVar")) continue;
      for (const auto& item : v.Items()) {
        if (!d.Object(item, f, "v1.ExecEnvVar")) {
          e.Env.emplace_back();
          continue;
        }
        std::pair<std::string, std::string> var;
        for (const auto* ev : SortedEntries(item)) {
          Decoder::Field ef{"ExecEnvVar", f.path + "." + ev->first};
          if (ev->first == "name") var.first = d.String(ev->second, ef);
          if (ev->first == "value") var.second = d.String(ev->second, ef);
        }
        e.Env.push_back(std::move(var));
      }
    } else if (key == "installHint") {
      e.InstallHint = d.String(v, f);
    } else if (key == "interactiveMode") {
      e.InteractiveMode = d.String(v, f, "v1.ExecInteractiveMode");
    } else if (key == "provideClusterInfo") {
      e.ProvideClusterInfo = d.Bool(v, f);
    }
  }
  // A command given as a relative path is relative to the file, a bare name
  // is looked up in PATH.
  if (e.Command.find('/') != std::string::npos) e.Command = d.Path(e.Command);
}

void DecodeUser(Decoder& d, const Node& n, KubeUser& u) {
  const std::string at = "users.user";
  for (const auto* kv : SortedEntries(n)) {
    const auto& [key, v] = *kv;
    Decoder::Field f{"AuthInfo", at + "." + key};
    if (key == "as") {
      u.Impersonate.UserName = d.String(v, f);
    } else if (key == "as-groups") {
      u.Impersonate.Groups = d.Strings(v, f);
    } else if (key == "as-uid") {
      u.Impersonate.UID = d.String(v, f);
    } else if (key == "as-user-extra") {
      if (!d.Object(v, f, "map[string][]string")) continue;
      for (const auto* extra : SortedEntries(v)) {
        u.Impersonate.Extra.emplace_back(extra->first, d.Strings(extra->second, f));
      }
    } else if (key == "auth-provider") {
      if (!d.Object(v, f, "v1.AuthProviderConfig")) continue;
      AuthProviderConfig ap;
      for (const auto* apv : SortedEntries(v)) {
        Decoder::Field af{"AuthProviderConfig", f.path + "." + apv->first};
        if (apv->first == "name") {
          ap.Name = d.String(apv->second, af);
        } else if (apv->first == "config" && d.Object(apv->second, af, "map[string]string")) {
          for (const auto* c : SortedEntries(apv->second)) ap.Config[c->first] = d.String(c->second, af);
        }
      }
      u.AuthProvider = std::move(ap);
    } else if (key == "client-certificate") {
      u.ClientCertificate = d.Path(d.String(v, f));
    } else if (key == "client-certificate-data") {
      u.ClientCertificateData = d.Bytes(v, f);
    } else if (key == "client-key") {
      u.ClientKey = d.Path(d.String(v, f));
    } else if (key == "client-key-data") {
      u.ClientKeyData = d.Bytes(v, f);
    } else if (key == "exec") {
      if (!d.Object(v, f, "v1.ExecConfig")) continue;
      ExecConfig e;
      DecodeExec(d, v, e);
      u.Exec = std::move(e);
    } else if (key == "extensions") {
      d.Extensions(v, f.path);
    } else if (key == "password") {
      u.Password = d.String(v, f);
    } else if (key == "token") {
      u.Token = d.String(v, f);
    } else if (key == "tokenFile") {
      u.TokenFile = d.Path(d.String(v, f));
    } else if (key == "username") {
      u.Username = d.String(v, f);
    }
  }
}

void DecodeCluster(Decoder& d, const Node& n, KubeCluster& c) {
  const std::string at = "clusters.cluster";
  for (const auto* kv : SortedEntries(n)) {
    const auto& [key, v] = *kv;
    Decoder::Field f{"Cluster", at + "." + key};
    if (key == "certificate-authority") {
      c.CertificateAuthority = d.Path(d.String(v, f));
    } else if (key == "certificate-authority-data") {
      c.CertificateAuthorityData = d.Bytes(v, f);
    } else if (key == "disable-compression") {
      c.DisableCompression = d.Bool(v, f);
    } else if (key == "extensions") {
      c.ExecExtension = d.Extensions(v, f.path, "client.authentication.k8s.io/exec");
    } else if (key == "insecure-skip-tls-verify") {
      c.InsecureSkipTLSVerify = d.Bool(v, f);
    } else if (key == "proxy-url") {
      c.ProxyURL = d.String(v, f);
    } else if (key == "server") {
      c.Server = d.String(v, f);
    } else if (key == "tls-server-name") {
      c.TLSServerName = d.String(v, f);
    }
  }
}

void DecodeContext(Decoder& d, const Node& n, KubeContext& c) {
  const std::string at = "contexts.context";
  for (const auto* kv : SortedEntries(n)) {
    const auto& [key, v] = *kv;
    Decoder::Field f{"Context", at + "." + key};
    if (key == "cluster") {
      c.Cluster = d.String(v, f);
    } else if (key == "extensions") {
      d.Extensions(v, f.path);
    } else if (key == "namespace") {
      c.Namespace = d.String(v, f);
    } else if (key == "user") {
      c.User = d.String(v, f);
    }
  }
}

// One entry of clusters, users or contexts: {name, <body>}. An entry whose
// body is missing or null is still an entry, with nothing in it.
template <class T, class Body>
void DecodeNamed(Decoder& d, const Node& list, const std::string& key, const char* body_key,
                 const char* named_type, const char* body_type, std::vector<std::pair<std::string, T>>& out,
                 Body decode_body) {
  Decoder::Field f{"Config", key};
  if (!d.List(list, f, std::string("[]v1.") + named_type)) return;
  for (const auto& item : list.Items()) {
    std::pair<std::string, T> entry;
    if (d.Object(item, f, std::string("v1.") + named_type)) {
      for (const auto* kv : SortedEntries(item)) {
        Decoder::Field ef{named_type, key + "." + kv->first};
        if (kv->first == "name") {
          entry.first = d.String(kv->second, ef);
        } else if (kv->first == body_key && d.Object(kv->second, ef, std::string("v1.") + body_type)) {
          decode_body(d, kv->second, entry.second);
        }
      }
    }
    out.push_back(std::move(entry));
  }
}

// The Go client refuses a list that names an entry twice.
template <class T>
util::Status IntoMap(const std::vector<std::pair<std::string, T>>& entries, const char* type,
                     std::map<std::string, T>& out) {
  for (const auto& [name, value] : entries) {
    if (!out.emplace(name, value).second) {
      return util::Errorf(
          "error converting *[]Named{} into *map[string]*api.{}: duplicate name \"{}\" in list", type, type,
          name);
    }
  }
  return util::Ok();
}

const char* kKindStruct =
    "struct { APIVersion string \"json:\\\"apiVersion,omitempty\\\"\"; Kind string "
    "\"json:\\\"kind,omitempty\\\"\" }";

// apiVersion and kind, read first and on their own, as the Go client finds
// out what a document is before decoding it.
util::Status CheckKind(const Node& root) {
  if (root.IsNull()) return util::Ok();
  if (root.kind() != Node::Kind::Mapping) {
    return util::Errorf(
        "couldn't get version/kind; json parse error: json: cannot unmarshal {} into Go value of type {}",
        encoding::KindName(root.kind()), kKindStruct);
  }
  std::string version = "v1", kind = "Config";
  for (const auto* kv : SortedEntries(root)) {
    if (kv->first != "apiVersion" && kv->first != "kind") continue;
    if (kv->second.IsNull()) continue;
    if (kv->second.kind() != Node::Kind::String) {
      return util::Errorf(
          "couldn't get version/kind; json parse error: json: cannot unmarshal {} into Go struct field .{} "
          "of "
          "type string",
          encoding::KindName(kv->second.kind()), kv->first);
    }
    if (kv->second.AsString().empty()) continue;
    (kv->first == "kind" ? kind : version) = kv->second.AsString();
  }
  if (version != "v1" || kind != "Config") {
    return util::Errorf(
        "no kind \"{}\" is registered for version \"{}\" in scheme "
        "\"k8s.io/client-go/tools/clientcmd/api/latest/latest.go:50\"",
        kind, version);
  }
  return util::Ok();
}

}  // namespace

util::Result<KubeConfig> DecodeKubeConfig(std::string_view text, const std::string& dir) {
  TARVEX_ASSIGN_OR_RETURN(auto root, encoding::ParseYAML(text));
  TARVEX_RETURN_IF_ERROR(CheckKind(root));
  KubeConfig cfg;
  if (root.IsNull()) return cfg;

  Decoder d(dir);
  std::vector<std::pair<std::string, KubeCluster>> clusters;
  std::vector<std::pair<std::string, KubeUser>> users;
  std::vector<std::pair<std::string, KubeContext>> contexts;
  for (const auto* kv : SortedEntries(root)) {
    const auto& [key, v] = *kv;
    Decoder::Field f{"Config", key};
    if (key == "clusters") {
      DecodeNamed(d, v, key, "cluster", "NamedCluster", "Cluster", clusters, DecodeCluster);
    } else if (key == "contexts") {
      DecodeNamed(d, v, key, "context", "NamedContext", "Context", contexts, DecodeContext);
    } else if (key == "current-context") {
      cfg.CurrentContext = d.String(v, f);
    } else if (key == "extensions") {
      d.Extensions(v, key);
    } else if (key == "preferences") {
      if (!d.Object(v, f, "v1.Preferences")) continue;
      for (const auto* p : SortedEntries(v)) {
        Decoder::Field pf{"Preferences", "preferences." + p->first};
        if (p->first == "colors") d.Bool(p->second, pf);
        if (p->first == "extensions") d.Extensions(p->second, pf.path);
      }
    } else if (key == "users") {
      DecodeNamed(d, v, key, "user", "NamedAuthInfo", "AuthInfo", users, DecodeUser);
    }
  }
  if (d.Fault()) return *d.Fault();
  TARVEX_RETURN_IF_ERROR(IntoMap(clusters, "Cluster", cfg.Clusters));
  TARVEX_RETURN_IF_ERROR(IntoMap(users, "AuthInfo", cfg.Users));
  TARVEX_RETURN_IF_ERROR(IntoMap(contexts, "Context", cfg.Contexts));
  return cfg;
}

}  // namespace tarvex::kube
