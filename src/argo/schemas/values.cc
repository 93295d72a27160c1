#include "argo/schemas/values.h"

#include "argo/schemas/values_decoder.h"
#include "encoding/yaml_reader.h"

namespace tarvex::argo::schemas {
namespace {

using D = ValuesDecoder;

void kerberos(D& d, Kerberos& k) {
  d.Map("kerberos", [&](D& c) { c.Bool("enableSqlIntegratedAuth", k.EnableSqlIntegratedAuth); });
}

void tarvex(D& d, Tarvex& t) {
  d.Map("tarvex", [&](D& c) {
    c.Text("registry", t.Registry)
        .TextList("imagePullSecrets", t.ImagePullSecrets)
        .Text("namespace", t.Namespace);
  });
}

void globalTarvex(D& d, GlobalTarvex& g) {
  d.Map("global", [&](D& c) { tarvex(c, g.TarvexBlock); });
}

void hostname(D& d, const char* key, HostnameOnly& h) {
  d.Map(key, [&](D& c) { c.Text("hostname", h.Hostname); });
}

void hostnameKerberos(D& d, const char* key, HostnameKerberos& h) {
  d.Map(key, [&](D& c) {
    c.Text("hostname", h.Hostname);
    kerberos(c, h.Kerberos);
  });
}

void hostnameIdentity(D& d, const char* key, HostnameIdentity& h) {
  d.Map(key, [&](D& c) { c.Text("hostname", h.Hostname).Text("identityEndpoint", h.IdentityEndpoint); });
}

void redis(D& d, RedisEnterpriseRef& r) {
  d.Map("redisEnterprise", [&](D& c) { c.Text("secretName", r.SecretName).Text("namespace", r.Namespace); });
}

void decodeRecord(D& d, CogCenterValues& v) {
  d.Map("global", [&](D& c) {
    CogCenterGlobal& g = v.Global;
    c.Text("accessToken", g.AccessToken);
    c.Map("pellCenter", [&](D& p) { p.TextList("allowedOrigins", g.PellCenter.AllowedOrigins); });
    c.Bool("active_active", g.ActiveActive)
        .Bool("externalStorageEnabled", g.ExternalStorageEnabled)
        .Bool("externalStorageInstanceProfileEnabled", g.ExternalStorageInstanceProfileEnabled)
        .Bool("externalStorageManagedIdentityEnabled", g.ExternalStorageManagedIdentityEnabled)
        .Text("externalStorageType", g.ExternalStorageType)
        .Text("identityCert", g.IdentityCert)
        .Text("identityServerUrl", g.IdentityServerURL);
    c.Map("ingress", [&](D& i) { i.TextList("hosts", g.Ingress.Hosts); });
    c.Text("ingressHost", g.IngressHost).Text("installType", g.InstallType);
    kerberos(c, g.Kerberos);
    c.Text("meteringApiKey", g.MeteringAPIKey)
        .Text("tandCert", g.TandCert)
        .Text("tandrelUrl", g.TandrelURL)
        .Bool("primary", g.Primary);
    c.Map("storage", [&](D& s) { s.Int("objectStorageExternalPort", g.Storage.ObjectStorageExternalPort); });
    c.Map("tarvex", [&](D& t) {
      t.Text("namespace", g.TarvexBlock.Namespace).Text("registry", g.TarvexBlock.Registry);
    });
  });
}

void decodeRecord(D& d, FsDrovlingsValues& v) {
  d.Text("hostname", v.Hostname);
  kerberos(d, v.Kerberos);
  d.Map("identity", [&](D& c) { c.Text("name", v.Identity.Name); });
  d.Map("secrets", [&](D& c) { c.Text("connectionString", v.Secrets.ConnectionString); });
  d.Map("drovlingPackageCaching", [&](D& c) {
    c.Bool("online", v.DrovlingPackageCaching.Online)
        .Bool("enabled", v.DrovlingPackageCaching.Enabled)
        .Text("packageCacheFolder", v.DrovlingPackageCaching.PackageCacheFolder);
  });
  globalTarvex(d, v.Global);
}

void decodeRecord(D& d, FerroHubValues& v) {
  hostnameKerberos(d, "fh-frontdoor-service", v.FrontdoorService);
  hostnameKerberos(d, "fh-tenant-service", v.TenantService);
  hostname(d, "fh-open-api-service", v.OpenAPIService);
  globalTarvex(d, v.Global);
}

void decodeRecord(D& d, FerroOpsValues& v) {
  d.Text("databaseConnectionString", v.DatabaseConnectionString);
  kerberos(d, v.Kerberos);
  d.Text("hostname", v.Hostname)
      .Text("basePath", v.BasePath)
      .Text("identityServerUrl", v.IdentityServerURL)
      .Text("tandrelBasePath", v.TandrelBasePath)
      .Text("omsUrl", v.OmsURL);
  globalTarvex(d, v.Global);
}

void quinsService(D& d, const char* key, QuinsStorageService& s) {
  d.Map(key, [&](D& c) {
    c.Bool("externalStorageEnabled", s.ExternalStorageEnabled)
        .Text("externalStorageType", s.ExternalStorageType)
        .Text("hostname", s.Hostname);
  });
}

void decodeRecord(D& d, BusinessQuinsValues& v) {
  hostname(d, "quins-designer", v.Designer);
  hostname(d, "quins-runtime", v.Runtime);
  quinsService(d, "quins-server", v.Server);
  quinsService(d, "quins-wsserver", v.WsServer);
  d.Text("basePath", v.BasePath).Text("externalStorageType", v.ExternalStorageType);
  globalTarvex(d, v.Global);
  d.Text("identityServerUrl", v.IdentityServerURL).Text("storageBucketName", v.StorageBucketName);
}

void decodeRecord(D& d, TallyServiceValues& v) {
  d.Map("tallyservice-runtime", [&](D& c) {
    c.Bool("useExternalStorage", v.Runtime.UseExternalStorage)
        .Text("externalStorageType", v.Runtime.ExternalStorageType)
        .Text("bucketName", v.Runtime.BucketName)
        .Text("hostname", v.Runtime.Hostname);
    kerberos(c, v.Runtime.Kerberos);
  });
  hostname(d, "tallyservice-onprem-ingress", v.OnpremIngress);
  d.Map("tallyservice-onprem-database-deploy", [&](D& c) { kerberos(c, v.OnpremDatabaseDeploy.Kerberos); });
  globalTarvex(d, v.Global);
}

void decodeRecord(D& d, ScrivelLoreValues& v) {
  d.Map("sl-services", [&](D& c) {
    c.Bool("handwritingEnabled", v.Services.HandwritingEnabled);
    c.Map("hwocr", [&](D& h) { h.Int("maxCpu", v.Services.Hwocr.MaxCPU); });
  });
  d.Map("sl-cjk-ocr",
        [&](D& c) { c.Map("cjkOcr", [&](D& o) { o.Bool("enabled", v.CjkOcrChart.CjkOcr.Enabled); }); });
  d.Map("sl-documentmanager",
        [&](D& c) { c.Map("cloud", [&](D& o) { o.Text("endpoint", v.DocumentManager.Cloud.Endpoint); }); });
  d.Map("sl-event-service", [&](D& c) { redis(c, v.EventService.RedisEnterprise); });
  d.Map("global", [&](D& c) {
    ScrivelLoreGlobal& g = v.Global;
    c.Text("externalStorageType", g.ExternalStorageType)
        .Bool("externalStorageEnabled", g.ExternalStorageEnabled)
        .Bool("externalStorageManagedIdentityEnabled", g.ExternalStorageManagedIdentityEnabled)
        .Bool("externalStorageInstanceProfileEnabled", g.ExternalStorageInstanceProfileEnabled)
        .Text("datamanagerConnectionString", g.DatamanagerConnectionString)
        .Text("sqlConnectionString", g.SQLConnectionString)
        .Text("databaseConnectionString", g.DatabaseConnectionString)
        .Text("installType", g.InstallType)
        .Text("hostname", g.Hostname);
    kerberos(c, g.Kerberos);
    c.Text("tandrelUrl", g.TandrelURL)
        .Text("identityServerUrl", g.IdentityServerURL)
        .Text("tandCert", g.TandCert)
        .Text("identityCert", g.IdentityCert);
    tarvex(c, g.TarvexBlock);
  });
}

void decodeRecord(D& d, GlimmoraValues& v) {
  d.Map("glimmoralooker", [&](D& c) {
    c.Map("glimmoralooker", [&](D& l) {
      l.MapList("persistence", v.LookerChart.Looker.Persistence, [](D& p, GlimmoraPersistence& out) {
        p.Text("name", out.Name)
            .Bool("enabled", out.Enabled)
            .Text("accessMode", out.AccessMode)
            .Text("size", out.Size)
            .Map("annotations", [](D&) {});  // a mapping, whatever it holds
      });
    });
    c.Text("hostname", v.LookerChart.Hostname).Text("storageClass", v.LookerChart.StorageClass);
  });
  hostname(d, "looker-init-job", v.LookerInitJob);
  hostnameIdentity(d, "glimmoraportal", v.Portal);
  hostnameIdentity(d, "glimmoraprovisioning", v.Provisioning);
  d.Map("global", [&](D& c) {
    kerberos(c, v.Global.Kerberos);
    c.Text("lookerHostname", v.Global.LookerHostname).Int("lookerExternalPort", v.Global.LookerExternalPort);
    tarvex(c, v.Global.TarvexBlock);
  });
}

void decodeRecord(D& d, TandrelValues& v) {
  d.Map("connectionStrings", [&](D& c) {
    c.Text("Default", v.ConnectionStrings.Default)
        .Text("Glimmora", v.ConnectionStrings.Glimmora)
        .Text("TestFerro", v.ConnectionStrings.TestFerro)
        .Text("UpdateServer", v.ConnectionStrings.UpdateServer);
  });
  globalTarvex(d, v.Global);
  d.Text("identityEndpoint", v.IdentityEndpoint);
  d.Map("ingress", [&](D& c) { c.TextList("hosts", v.Ingress.Hosts); });
  d.Map("glimmora", [&](D& c) { c.Bool("enabled", v.Glimmora.Enabled); });
  kerberos(d, v.Kerberos);
  d.Text("tandrelSecret", v.TandrelSecret);
  d.Map("persistence", [&](D& c) { c.Text("storageClass", v.Persistence.StorageClass); });
  d.Map("redisEnterprise", [&](D& c) {
    c.Bool("enabled", v.RedisEnterprise.Enabled)
        .Text("namespace", v.RedisEnterprise.Namespace)
        .Text("secretName", v.RedisEnterprise.SecretName);
  });
  d.Map("serverless", [&](D& c) { c.Bool("enabled", v.Serverless.Enabled); });
  d.Map("storage", [&](D& c) {
    c.Text("type", v.Storage.Type)
        .Bool("isExternal", v.Storage.IsExternal)
        .Bool("useManagedIdentity", v.Storage.UseManagedIdentity)
        .Bool("useClientId", v.Storage.UseClientID)
        .Bool("useInstanceProfile", v.Storage.UseInstanceProfile);
  });
  d.Map("testferro", [&](D& c) { c.Bool("enabled", v.TestFerro.Enabled); });
  d.Map("updateserver", [&](D& c) { c.Bool("enabled", v.UpdateServer.Enabled); });
}

void decodeRecord(D& d, PlatformValues& v) {
  d.Map("identity-service", [&](D& c) {
    auto& s = v.IdentityService;
    c.Text("basePath", s.BasePath)
        .Text("krb5KeytabSecret", s.Krb5KeytabSecret)
        .Text("hostAdminUsername", s.HostAdminUsername);
    c.Map("kerberos", [&](D& k) {
      k.Bool("enableSqlIntegratedAuth", s.Kerberos.EnableSqlIntegratedAuth)
          .Text("ldapAdDomain", s.Kerberos.LdapAdDomain);
    });
  });
  d.Map("organization-management-service", [&](D& c) {
    auto& s = v.OrganizationManagementService;
    c.Text("basePath", s.BasePath).Text("tmsBasePath", s.TmsBasePath);
    c.Map("objectStorageConfig", [&](D& o) {
      o.Text("externalStorageType", s.ObjectStorageConfig.ExternalStorageType)
          .Text("bucketName", s.ObjectStorageConfig.BucketName);
    });
    kerberos(c, s.Kerberos);
  });
  d.Map("location-service", [&](D& c) {
    c.Text("basePath", v.LocationService.BasePath).TextList("enabledApps", v.LocationService.EnabledApps);
    kerberos(c, v.LocationService.Kerberos);
  });
  d.Map("audit-service", [&](D& c) {
    c.Text("basePath", v.AuditService.BasePath);
    kerberos(c, v.AuditService.Kerberos);
  });
  d.Map("resource-catalog-service", [&](D& c) {
    c.Text("basePath", v.ResourceCatalogService.BasePath)
        .Text("databaseConnectionString", v.ResourceCatalogService.DatabaseConnectionString);
    kerberos(c, v.ResourceCatalogService.Kerberos);
  });
  d.Map("messagebus-service", [&](D& c) {
    c.Text("basePath", v.MessagebusService.BasePath)
        .Text("databaseConnectionString", v.MessagebusService.DatabaseConnectionString);
    kerberos(c, v.MessagebusService.Kerberos);
  });
  d.Map("global", [&](D& c) {
    auto& g = v.Global;
    c.Text("hostname", g.Hostname)
        .Text("identityServerUrl", g.IdentityServerURL)
        .Text("locationServiceUrl", g.LocationServiceURL)
        .Text("auditUrl", g.AuditURL)
        .Text("identityUrlNoScheme", g.IdentityURLNoScheme)
        .Text("omsUrl", g.OmsURL)
        .Text("tandrelUrl", g.TandrelURL)
        .Bool("hadr", g.Hadr)
        .Bool("primary", g.Primary);
    tarvex(c, g.TarvexBlock);
  });
}

void decodeRecord(D& d, TaskDelvingValues& v) {
  d.Map("global", [&](D& c) {
    auto& g = v.Global;
    c.Text("databaseConnectionString", g.DatabaseConnectionString).Text("hostname", g.Hostname);
    kerberos(c, g.Kerberos);
    redis(c, g.RedisEnterprise);
    c.Text("storageType", g.StorageType)
        .Bool("externalStorageEnabled", g.ExternalStorageEnabled)
        .Bool("externalStorageManagedIdentityEnabled", g.ExternalStorageManagedIdentityEnabled)
        .Text("storageBucketName", g.StorageBucketName)
        .Bool("externalStorageInstanceProfileEnabled", g.ExternalStorageInstanceProfileEnabled);
    tarvex(c, g.TarvexBlock);
  });
}

void decodeRecord(D& d, TestWardenValues& v) {
  kerberos(d, v.Kerberos);
  d.Text("hostname", v.Hostname)
      .Text("basePath", v.BasePath)
      .Text("identityBasePath", v.IdentityBasePath)
      .Text("tandrelBasePath", v.TandrelBasePath)
      .Text("sqlConnectionString", v.SQLConnectionString)
      .Text("externalStorageType", v.ExternalStorageType);
  d.Map("appConfig", [&](D& c) {
    c.Map("Storage", [&](D& s) {
      auto& st = v.AppConfig.Storage;
      s.Text("Provider", st.Provider)
          .Text("IsExternalStorage", st.IsExternalStorage)
          .Bool("UseManagedIdentity", st.UseManagedIdentity)
          .Bool("UseInstanceProfile", st.UseInstanceProfile);
    });
  });
  globalTarvex(d, v.Global);
}

}  // namespace

template <class T>
util::Result<T> DecodeValues(std::string_view text) {
  TARVEX_ASSIGN_OR_RETURN(auto tree, encoding::ParseYAML(text));
  T record{};
  if (tree.IsNull()) return record;
  if (tree.kind() != encoding::Node::Kind::Mapping) {
    return util::Error::New("yaml: unmarshal errors: cannot unmarshal the document into a mapping");
  }
  ValuesDecoder d(tree);
  decodeRecord(d, record);
  if (auto err = d.Error()) return *err;
  return record;
}

template <class T>
encoding::Node KnownValues(std::string_view text) {
  auto tree = encoding::ParseYAML(text);
  if (!tree.ok()) return encoding::Node();
  encoding::Node known = encoding::Node::Mapping();
  if (tree->IsNull()) return known;
  if (tree->kind() != encoding::Node::Kind::Mapping) return encoding::Node();
  T record{};
  ValuesDecoder d(*tree, "", &known);
  decodeRecord(d, record);
  if (d.Error()) return encoding::Node();
  return known;
}

template <class T>
encoding::Node ValuesKeys() {
  encoding::Node keys = encoding::Node::Mapping();
  T record{};
  ValuesDecoder d = ValuesDecoder::Listing(&keys);
  decodeRecord(d, record);
  return keys;
}

#define TARVEX_VALUES_RECORD(T)                             \
  template util::Result<T> DecodeValues(std::string_view);  \
  template encoding::Node KnownValues<T>(std::string_view); \
  template encoding::Node ValuesKeys<T>();

TARVEX_VALUES_RECORD(CogCenterValues)
TARVEX_VALUES_RECORD(FsDrovlingsValues)
TARVEX_VALUES_RECORD(FerroHubValues)
TARVEX_VALUES_RECORD(FerroOpsValues)
TARVEX_VALUES_RECORD(BusinessQuinsValues)
TARVEX_VALUES_RECORD(TallyServiceValues)
TARVEX_VALUES_RECORD(ScrivelLoreValues)
TARVEX_VALUES_RECORD(GlimmoraValues)
TARVEX_VALUES_RECORD(TandrelValues)
TARVEX_VALUES_RECORD(PlatformValues)
TARVEX_VALUES_RECORD(TaskDelvingValues)
TARVEX_VALUES_RECORD(TestWardenValues)

#undef TARVEX_VALUES_RECORD

}  // namespace tarvex::argo::schemas
