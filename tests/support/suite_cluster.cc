#include "support/suite_cluster.h"

#include <boost/json/serialize.hpp>

#include "encoding/node.h"
#include "encoding/yaml_writer.h"
#include "kubeserver/argocd.h"
#include "util/base64.h"

namespace tarvex::testing {
namespace {

using encoding::Node;
using Secrets = std::map<std::string, std::string>;

// The block every chart's "global" carries.
Node globalBlock() {
  Node tarvex = Node::Mapping();
  tarvex.Set("registry", Node::String("registry.local:30500"));
  Node secrets = Node::Sequence();
  secrets.Append(Node::String("regcred"));
  tarvex.Set("imagePullSecrets", secrets);
  tarvex.Set("namespace", Node::String("tarvex"));
  Node global = Node::Mapping();
  global.Set("tarvex", tarvex);
  return global;
}

Node kerberos() {
  Node k = Node::Mapping();
  k.Set("enableSqlIntegratedAuth", Node::Bool(false));
  return k;
}

Node path(std::initializer_list<std::string> keys, Node leaf) {
  std::vector<std::string> k(keys);
  Node node = std::move(leaf);
  for (auto it = k.rbegin(); it != k.rend(); ++it) {
    Node m = Node::Mapping();
    m.Set(*it, std::move(node));
    node = std::move(m);
  }
  return node;
}

Node enabled(bool on) { return path({"enabled"}, Node::Bool(on)); }

void storageSecret(std::vector<boost::json::object>& out, const std::string& name,
                   const std::optional<apis::ExternalObjectStorage>& storage) {
  if (!storage.has_value()) return;
  Secrets data;
  if (storage->S3.has_value()) {
    const apis::S3& s3 = *storage->S3;
    data["STORAGE_TYPE"] = "s3";
    if (s3.AccessKey) data["ACCESSKEY"] = *s3.AccessKey;
    if (s3.SecretKey) data["SECRETKEY"] = *s3.SecretKey;
    if (s3.Region) data["REGION"] = *s3.Region;
    if (s3.Endpoint) data["FQDN"] = *s3.Endpoint;
    if (s3.Port) data["PORT"] = std::to_string(*s3.Port);
  } else if (storage->Azure.has_value()) {
    const apis::Azure& a = *storage->Azure;
    data = {{"STORAGE_TYPE", "azure"},
            {"ACCOUNTKEY", a.AccountKey},
            {"ACCOUNTNAME", a.AccountName},
            {"CLIENT_ID", a.ClientID},
            {"AZURE_FQDN_SUFFIX", a.AzureFqdnSuffix},
            {"BUCKET", a.BucketName},
            {"USE_MANAGED_IDENTITY", a.UseManagedIdentity ? "true" : "false"}};
  }
  out.push_back(ProductSecret(name, data));
}

std::string storageType(const std::optional<apis::ExternalObjectStorage>& storage) {
  if (!storage.has_value()) return "ceph";
  return storage->Azure.has_value() ? "azure" : "s3";
}

void application(std::vector<boost::json::object>& out, const std::string& name, Node values) {
  values.Set("global", values.Find("global") ? *values.Find("global") : globalBlock());
  out.push_back(ArgoApplication(name, encoding::ToYAML(values)));
}

}  // namespace

util::Status PrepareSuiteCluster(kubeserver::KubeServer& server) {
  server.RegisterResource(kubeserver::ArgoCDApplication());
  for (const char* ns : {"argocd", "tarvex"}) {
    boost::json::object n{{"apiVersion", "v1"}, {"kind", "Namespace"}, {"metadata", {{"name", ns}}}};
    TARVEX_RETURN_IF_ERROR(server.Seed(n));
  }
  return util::Ok();
}

boost::json::object ArgoApplication(const std::string& name, const std::optional<std::string>& helm_values,
                                    const std::string& health) {
  boost::json::object source{
      {"repoURL", "https://charts.example.test/ferro"}, {"chart", name}, {"targetRevision", "24.10.3"}};
  if (helm_values.has_value()) source["helm"] = {{"releaseName", name}, {"values", *helm_values}};
  return {{"apiVersion", "argoproj.io/v1alpha1"},
          {"kind", "Application"},
          {"metadata", {{"name", name}, {"namespace", "argocd"}}},
          {"spec",
           {{"project", "default"},
            {"source", source},
            {"destination", {{"server", "https://kubernetes.default.svc"}, {"namespace", "tarvex"}}}}},
          {"status", {{"health", {{"status", health}}}, {"sync", {{"status", "Synced"}}}}}};
}

boost::json::object ProductSecret(const std::string& name, const std::map<std::string, std::string>& data) {
  boost::json::object encoded;
  for (const auto& [k, v] : data) encoded[k] = util::Base64Encode(v);
  return {{"apiVersion", "v1"},
          {"kind", "Secret"},
          {"metadata", {{"name", name}, {"namespace", "tarvex"}}},
          {"type", "Opaque"},
          {"data", encoded}};
}

std::vector<boost::json::object> SuiteObjects(const apis::Manifest& m) {
  std::vector<boost::json::object> out;
  auto b64 = [](const std::string& s) { return Node::String(util::Base64Encode(s)); };

  if (m.CogCenter) {
    Node global = globalBlock();
    global.Set("ingressHost", Node::String("cogcenter.example.test"));
    global.Set("kerberos", kerberos());
    if (const auto& ext = m.CogCenter->ExternalConfiguration) {
      global.Set("tandrelUrl", Node::String(ext->TandrelURL));
      global.Set("identityServerUrl", Node::String(ext->IdentityServerURL));
      global.Set("meteringApiKey", b64(ext->MeteringAPIKey));
      Node origins = Node::Sequence();
      for (const auto& u : ext->PellCenterURLs) origins.Append(Node::String(u));
      global.Set("pellCenter", path({"allowedOrigins"}, origins));
    }
    global.Set("storage", path({"objectStorageExternalPort"}, Node::Int(443)));
    application(out, "cogcenter", path({"global"}, global));
    storageSecret(out, "cogcenter-external-storage-secret", m.CogCenter->ExternalObjectStorage);
    out.push_back(
        ProductSecret("cogcenter-secrets", {{"sqlConnectionString", m.CogCenter->SQLConnectionString}}));
  }
  if (m.PellCenter) out.push_back(ArgoApplication("pellcenter", std::nullopt));
  if (m.Quins) {
    Node v = Node::Mapping();
    v.Set("quins-designer", path({"hostname"}, Node::String("bq.example.test")));
    v.Set("basePath", Node::String("/bq"));
    v.Set("externalStorageType", Node::String(storageType(m.Quins->ExternalObjectStorage)));
    application(out, "bq", v);
    storageSecret(out, "bq-external-storage-secret", m.Quins->ExternalObjectStorage);
  }
  if (m.FsDrovlings) {
    Node v = Node::Mapping();
    v.Set("hostname", Node::String("drovlings.example.test"));
    v.Set("kerberos", kerberos());
    v.Set("secrets", path({"connectionString"}, Node::String(m.FsDrovlings->SQLConnectionString)));
    application(out, "fsdrovlings", v);
  }
  if (m.FerroHub) {
    Node v = Node::Mapping();
    v.Set("fh-frontdoor-service", path({"hostname"}, Node::String("hub.example.test")));
    application(out, "ferrohub", v);
    out.push_back(
        ProductSecret("ferro-hub-secrets", {{"sqlConnectionString", m.FerroHub->SQLConnectionString}}));
  }
  if (m.FerroOps) {
    Node v = Node::Mapping();
    v.Set("databaseConnectionString", b64(m.FerroOps->SQLConnectionString));
    v.Set("hostname", Node::String("ops.example.test"));
    application(out, "ferroops", v);
  }
  if (m.TallyService) {
    Node v = Node::Mapping();
    Node runtime = Node::Mapping();
    runtime.Set("useExternalStorage", Node::Bool(m.TallyService->ExternalObjectStorage.has_value()));
    runtime.Set("hostname", Node::String("tally.example.test"));
    v.Set("tallyservice-runtime", runtime);
    application(out, "tallyservice", v);
    storageSecret(out, "tallyservice-external-storage-secret", m.TallyService->ExternalObjectStorage);
    out.push_back(ProductSecret("tallyservice-secrets",
                                {{"MetadataConnectionString", m.TallyService->SQLConnectionString}}));
  }
  if (m.ScrivelLore) {
    const auto& r = *m.ScrivelLore;
    Node v = Node::Mapping();
    v.Set("sl-cjk-ocr", path({"cjkOcr", "enabled"}, Node::Bool(r.EnableCjkOcr)));
    Node global = globalBlock();
    global.Set("externalStorageType", Node::String(storageType(r.ExternalObjectStorage)));
    global.Set("sqlConnectionString", Node::String(r.DotNetSQLConnectionString));
    global.Set("databaseConnectionString", Node::String(r.OdbcSQLConnectionString));
    global.Set("hostname", Node::String("sl.example.test"));
    v.Set("global", global);
    application(out, "scrivellore", v);
    storageSecret(out, "scrivellore-external-storage-secret", r.ExternalObjectStorage);
  }
  if (m.Glimmora) {
    Node v = Node::Mapping();
    v.Set("glimmoraportal", path({"hostname"}, Node::String("glimmora.example.test")));
    application(out, "glimmora", v);
    out.push_back(
        ProductSecret("glimmora-secrets", {{"sqlConnectionString", m.Glimmora->SQLConnectionString}}));
  }
  if (m.Tandrel) {
    const auto& r = *m.Tandrel;
    Node v = Node::Mapping();
    v.Set("identityEndpoint", Node::String("https://tandrel.example.test/identity"));
    v.Set("kerberos", kerberos());
    Node storage = Node::Mapping();
    storage.Set("type", Node::String(storageType(r.ExternalObjectStorage)));
    storage.Set("isExternal", Node::Bool(r.ExternalObjectStorage.has_value()));
    v.Set("storage", storage);
    v.Set("testferro", enabled(r.EnableTestFerro));
    v.Set("updateserver", enabled(r.EnableUpdateServer));
    application(out, "tandrel", v);
    storageSecret(out, "tandrel-external-storage-secret", r.ExternalObjectStorage);
    out.push_back(ProductSecret("tandrel-secrets", {{"sqlConnectionString", r.SQLConnectionString}}));
  }
  if (m.Platform) {
    const auto& r = *m.Platform;
    Node v = Node::Mapping();
    Node oms = Node::Mapping();
    oms.Set("basePath", Node::String("/oms"));
    oms.Set("objectStorageConfig",
            path({"externalStorageType"},
                 Node::String(r.ExternalObjectStorage ? storageType(r.ExternalObjectStorage) : "")));
    v.Set("organization-management-service", oms);
    v.Set("audit-service", path({"basePath"}, Node::String("/audit")));
    application(out, "platform", v);
    storageSecret(out, "platform-external-storage-secret", r.ExternalObjectStorage);
    const auto& s = r.PlatformConnectionStrings;
    out.push_back(ProductSecret("platform-service-secrets",
                                {{"audit.sqlConnectionString", s.Audit},
                                 {"identity.sqlConnectionString", s.Identity},
                                 {"location.sqlConnectionString", s.Location},
                                 {"messagebus.sqlConnectionString", s.MessageBus},
                                 {"organizationManagement.sqlConnectionString", s.OrganizationManagement},
                                 {"resourceCatalogService.sqlConnectionString", s.ResourceCatalogService}}));
  }
  if (m.ProcessDelving) out.push_back(ArgoApplication("processdelving", std::nullopt));
  if (m.QuilleryWeb) out.push_back(ArgoApplication("quilleryweb", std::nullopt));
  if (m.TaskDelving) {
    const auto& r = *m.TaskDelving;
    Node global = globalBlock();
    global.Set("databaseConnectionString", b64(r.SQLConnectionString));
    global.Set("externalStorageEnabled", Node::Bool(r.ExternalObjectStorage.has_value()));
    global.Set("storageType", Node::String(storageType(r.ExternalObjectStorage)));
    application(out, "taskdelving", path({"global"}, global));
    storageSecret(out, "taskdelving-external-storage-secret", r.ExternalObjectStorage);
  }
  if (m.TestWarden) {
    const auto& r = *m.TestWarden;
    Node v = Node::Mapping();
    v.Set("sqlConnectionString", b64(r.SQLConnectionString));
    v.Set("externalStorageType",
          Node::String(r.ExternalObjectStorage ? storageType(r.ExternalObjectStorage) : ""));
    v.Set("appConfig",
          path({"Storage", "IsExternalStorage"}, Node::String(r.ExternalObjectStorage ? "true" : "false")));
    application(out, "testwarden", v);
    storageSecret(out, "testwarden-external-storage-secret", r.ExternalObjectStorage);
  }
  return out;
}

util::Status SeedObjects(kubeserver::KubeServer& server, const std::vector<boost::json::object>& objects) {
  for (const auto& o : objects) TARVEX_RETURN_IF_ERROR(server.Seed(o));
  return util::Ok();
}

}  // namespace tarvex::testing
