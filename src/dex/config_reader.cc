#include "dex/config_reader.h"

#include <algorithm>
#include <cctype>

#include "util/strings.h"

namespace tarvex::dex {
namespace {

using encoding::KindName;
using encoding::Node;

using util::EqualFold;

// Reads the fields of one JSON object: each reader is looked up by key.
class Record {
 public:
  Record(const Node& node, std::string path) : node_(node), path_(std::move(path)) {}

  // The value under key (exact match first), or nullptr when absent or null.
  const Node* Field(std::string_view key) const {
    if (node_.kind() != Node::Kind::Mapping) return nullptr;
    const Node* folded = nullptr;
    for (const auto& [k, v] : node_.Entries()) {
      if (k == key) return v.IsNull() ? nullptr : &v;
      if (folded == nullptr && EqualFold(k, key)) folded = &v;
    }
    return folded != nullptr && !folded->IsNull() ? folded : nullptr;
  }

  std::string Path(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }

  util::Status Text(std::string_view key, std::string& out) const {
    const Node* v = Field(key);
    if (v == nullptr) return util::Ok();
    if (v->kind() != Node::Kind::String) return Mismatch(*v, Path(key), "string");
    out = v->AsString();
    return util::Ok();
  }

  util::Status Bool(std::string_view key, bool& out) const {
    const Node* v = Field(key);
    if (v == nullptr) return util::Ok();
    if (v->kind() != Node::Kind::Bool) return Mismatch(*v, Path(key), "bool");
    out = v->AsBool();
    return util::Ok();
  }

  util::Status Texts(std::string_view key, std::vector<std::string>& out) const {
    const Node* v = Field(key);
    if (v == nullptr) return util::Ok();
    if (v->kind() != Node::Kind::Sequence) return Mismatch(*v, Path(key), "list of strings");
    out.clear();
    for (const auto& item : v->Items()) {
      if (item.kind() != Node::Kind::String) return Mismatch(item, Path(key), "string");
      out.push_back(item.AsString());
    }
    return util::Ok();
  }

  // The nested record under key; an absent one reads as empty.
  util::Result<Record> Nested(std::string_view key) const {
    const Node* v = Field(key);
    if (v == nullptr) return Record(kNull, Path(key));
    if (v->kind() != Node::Kind::Mapping) return Mismatch(*v, Path(key), "record");
    return Record(*v, Path(key));
  }

  static util::Error Mismatch(const Node& v, const std::string& path, std::string_view type) {
    return util::Errorf("cannot unmarshal {} into field {} of type {}", KindName(v.kind()), path, type);
  }

 private:
  static const Node kNull;
  const Node& node_;
  std::string path_;
};

const Node Record::kNull;

util::Status ReadClient(const Record& r, StaticClient& c) {
  TARVEX_RETURN_IF_ERROR(r.Text("id", c.ID));
  TARVEX_RETURN_IF_ERROR(r.Text("idEnv", c.IDEnv));
  TARVEX_RETURN_IF_ERROR(r.Text("secret", c.Secret));
  TARVEX_RETURN_IF_ERROR(r.Text("secretEnv", c.SecretEnv));
  TARVEX_RETURN_IF_ERROR(r.Texts("redirectURIs", c.RedirectURIs));
  TARVEX_RETURN_IF_ERROR(r.Texts("trustedPeers", c.TrustedPeers));
  TARVEX_RETURN_IF_ERROR(r.Bool("public", c.Public));
  TARVEX_RETURN_IF_ERROR(r.Text("name", c.Name));
  TARVEX_RETURN_IF_ERROR(r.Text("logoURL", c.LogoURL));
  return util::Ok();
}

}  // namespace

util::Result<Config> ReadConfig(const Node& doc) {
  if (!doc.IsNull() && doc.kind() != Node::Kind::Mapping) {
    return util::Errorf("cannot unmarshal {} into a dex configuration", KindName(doc.kind()));
  }
  Record root(doc, "");
  Config c;
  TARVEX_RETURN_IF_ERROR(root.Text("issuer", c.Issuer));

  TARVEX_ASSIGN_OR_RETURN(auto storage, root.Nested("storage"));
  TARVEX_RETURN_IF_ERROR(storage.Text("type", c.Storage.Type));
  if (storage.Field("config") != nullptr) {
    TARVEX_ASSIGN_OR_RETURN(auto kube, storage.Nested("config"));
    KubernetesConfig k;
    TARVEX_RETURN_IF_ERROR(kube.Bool("inCluster", k.InCluster));
    TARVEX_RETURN_IF_ERROR(kube.Text("kubeConfigFile", k.KubeConfigFile));
    c.Storage.Config = k;
  }

  TARVEX_ASSIGN_OR_RETURN(auto web, root.Nested("web"));
  TARVEX_RETURN_IF_ERROR(web.Text("http", c.Web.HTTP));
  TARVEX_RETURN_IF_ERROR(web.Text("https", c.Web.HTTPS));
  TARVEX_RETURN_IF_ERROR(web.Text("tlsCert", c.Web.TLSCert));
  TARVEX_RETURN_IF_ERROR(web.Text("tlsKey", c.Web.TLSKey));

  TARVEX_ASSIGN_OR_RETURN(auto oauth2, root.Nested("oauth2"));
  TARVEX_RETURN_IF_ERROR(oauth2.Bool("skipApprovalScreen", c.OAuth2.SkipApprovalScreen));

  if (const Node* connectors = root.Field("connectors")) {
    if (connectors->kind() != Node::Kind::Sequence) {
      return Record::Mismatch(*connectors, "connectors", "list of connectors");
    }
    for (const auto& item : connectors->Items()) {
      TARVEX_ASSIGN_OR_RETURN(auto connector, ReadConnector(item));
      c.StaticConnectors.push_back(std::move(connector));
    }
  }
  if (const Node* clients = root.Field("staticClients")) {
    if (clients->kind() != Node::Kind::Sequence) {
      return Record::Mismatch(*clients, "staticClients", "list of records");
    }
    for (size_t i = 0; i < clients->Items().size(); ++i) {
      const Node& item = clients->Items()[i];
      std::string path = "staticClients[" + std::to_string(i) + "]";
      if (item.kind() != Node::Kind::Mapping) return Record::Mismatch(item, path, "record");
      StaticClient client;
      TARVEX_RETURN_IF_ERROR(ReadClient(Record(item, path), client));
      c.StaticClients.push_back(std::move(client));
    }
  }
  return c;
}

}  // namespace tarvex::dex
