#pragma once

// The Helm values each product's chart writes into its Argo CD application,
// as records: what the observers read back. Keys are the charts' own
// (case-sensitive); fields not listed here are ignored when reading.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarvex::encoding {
class Node;
}

namespace tarvex::argo::schemas {

// The suite's block under each chart's "global" ("tarvex").
struct Tarvex {
  std::string Registry;
  std::vector<std::string> ImagePullSecrets;
  std::string Namespace;
};

struct Kerberos {
  bool EnableSqlIntegratedAuth = false;
};

struct GlobalTarvex {
  Tarvex TarvexBlock;
};

struct HostnameOnly {
  std::string Hostname;
};

struct HostnameKerberos {
  std::string Hostname;
  schemas::Kerberos Kerberos;
};

struct BasePathKerberos {
  std::string BasePath;
  schemas::Kerberos Kerberos;
};

// ---- cogcenter

struct CogCenterGlobal {
  std::string AccessToken;
  struct {
    std::vector<std::string> AllowedOrigins;
  } PellCenter;
  bool ActiveActive = false;
  bool ExternalStorageEnabled = false;
  bool ExternalStorageInstanceProfileEnabled = false;
  bool ExternalStorageManagedIdentityEnabled = false;
  std::string ExternalStorageType;
  std::string IdentityCert;
  std::string IdentityServerURL;
  struct {
    std::vector<std::string> Hosts;
  } Ingress;
  std::string IngressHost;
  std::string InstallType;
  schemas::Kerberos Kerberos;
  std::string MeteringAPIKey;  // Base64
  std::string TandCert;
  std::string TandrelURL;
  bool Primary = false;
  struct {
    int64_t ObjectStorageExternalPort = 0;
  } Storage;
  struct {
    std::string Namespace;
    std::string Registry;
  } TarvexBlock;
};

struct CogCenterValues {
  CogCenterGlobal Global;
};

// ---- fsdrovlings

struct FsDrovlingsValues {
  std::string Hostname;
  schemas::Kerberos Kerberos;
  struct {
    std::string Name;
  } Identity;
  struct {
    std::string ConnectionString;
  } Secrets;
  struct {
    bool Online = false;
    bool Enabled = false;
    std::string PackageCacheFolder;
  } DrovlingPackageCaching;
  GlobalTarvex Global;
};

// ---- ferro_hub

struct FerroHubValues {
  HostnameKerberos FrontdoorService;  // fh-frontdoor-service
  HostnameKerberos TenantService;     // fh-tenant-service
  HostnameOnly OpenAPIService;        // fh-open-api-service
  GlobalTarvex Global;
};

// ---- ferro_ops

struct FerroOpsValues {
  std::string DatabaseConnectionString;  // Base64
  schemas::Kerberos Kerberos;
  std::string Hostname;
  std::string BasePath;
  std::string IdentityServerURL;
  std::string TandrelBasePath;
  std::string OmsURL;
  GlobalTarvex Global;
};

// ---- quins ("bq")

struct QuinsStorageService {
  bool ExternalStorageEnabled = false;
  std::string ExternalStorageType;
  std::string Hostname;
};

struct BusinessQuinsValues {
  HostnameOnly Designer;         // quins-designer
  HostnameOnly Runtime;          // quins-runtime
  QuinsStorageService Server;    // quins-server
  QuinsStorageService WsServer;  // quins-wsserver
  std::string BasePath;
  std::string ExternalStorageType;
  GlobalTarvex Global;
  std::string IdentityServerURL;
  std::string StorageBucketName;
};

// ---- tallyservice

struct TallyServiceValues {
  struct {
    bool UseExternalStorage = false;
    std::string ExternalStorageType;
    std::string BucketName;
    std::string Hostname;
    schemas::Kerberos Kerberos;
  } Runtime;                   // tallyservice-runtime
  HostnameOnly OnpremIngress;  // tallyservice-onprem-ingress
  struct {
    schemas::Kerberos Kerberos;
  } OnpremDatabaseDeploy;  // tallyservice-onprem-database-deploy
  GlobalTarvex Global;
};

// ---- scrivellore

struct ScrivelLoreGlobal {
  std::string ExternalStorageType;
  bool ExternalStorageEnabled = false;
  bool ExternalStorageManagedIdentityEnabled = false;
  bool ExternalStorageInstanceProfileEnabled = false;
  std::string DatamanagerConnectionString;
  std::string SQLConnectionString;
  std::string DatabaseConnectionString;
  std::string InstallType;
  std::string Hostname;
  schemas::Kerberos Kerberos;
  std::string TandrelURL;
  std::string IdentityServerURL;
  std::string TandCert;
  std::string IdentityCert;
  Tarvex TarvexBlock;
};

struct RedisEnterpriseRef {
  std::string SecretName;
  std::string Namespace;
};

struct ScrivelLoreValues {
  struct {
    bool HandwritingEnabled = false;
    struct {
      int64_t MaxCPU = 0;
    } Hwocr;
  } Services;  // sl-services
  struct {
    struct {
      bool Enabled = false;
    } CjkOcr;
  } CjkOcrChart;  // sl-cjk-ocr
  struct {
    struct {
      std::string Endpoint;
    } Cloud;
  } DocumentManager;  // sl-documentmanager
  struct {
    RedisEnterpriseRef RedisEnterprise;
  } EventService;  // sl-event-service
  ScrivelLoreGlobal Global;
};

// ---- glimmora

struct GlimmoraPersistence {
  std::string Name;
  bool Enabled = false;
  std::string AccessMode;
  std::string Size;
};

struct HostnameIdentity {
  std::string Hostname;
  std::string IdentityEndpoint;
};

struct GlimmoraValues {
  struct {
    struct {
      std::vector<GlimmoraPersistence> Persistence;
    } Looker;  // glimmoralooker.glimmoralooker
    std::string Hostname;
    std::string StorageClass;
  } LookerChart;                  // glimmoralooker
  HostnameOnly LookerInitJob;     // looker-init-job
  HostnameIdentity Portal;        // glimmoraportal
  HostnameIdentity Provisioning;  // glimmoraprovisioning
  struct {
    schemas::Kerberos Kerberos;
    std::string LookerHostname;
    int64_t LookerExternalPort = 0;
    Tarvex TarvexBlock;
  } Global;
};

// ---- tandrel

struct TandrelValues {
  struct {
    std::string Default;
    std::string Glimmora;
    std::string TestFerro;
    std::string UpdateServer;
  } ConnectionStrings;
  GlobalTarvex Global;
  std::string IdentityEndpoint;
  struct {
    std::vector<std::string> Hosts;
  } Ingress;
  struct {
    bool Enabled = false;
  } Glimmora;
  schemas::Kerberos Kerberos;
  std::string TandrelSecret;
  struct {
    std::string StorageClass;
  } Persistence;
  struct {
    bool Enabled = false;
    std::string Namespace;
    std::string SecretName;
  } RedisEnterprise;
  struct {
    bool Enabled = false;
  } Serverless;
  struct {
    std::string Type;
    bool IsExternal = false;
    bool UseManagedIdentity = false;
    bool UseClientID = false;
    bool UseInstanceProfile = false;
  } Storage;
  struct {
    bool Enabled = false;
  } TestFerro;
  struct {
    bool Enabled = false;
  } UpdateServer;
};

// ---- platform

struct PlatformValues {
  struct {
    std::string BasePath;
    std::string Krb5KeytabSecret;
    std::string HostAdminUsername;
    struct {
      bool EnableSqlIntegratedAuth = false;
      std::string LdapAdDomain;
    } Kerberos;
  } IdentityService;  // identity-service
  struct {
    std::string BasePath;
    std::string TmsBasePath;
    struct {
      std::string ExternalStorageType;
      std::string BucketName;
    } ObjectStorageConfig;
    schemas::Kerberos Kerberos;
  } OrganizationManagementService;  // organization-management-service
  struct {
    std::string BasePath;
    std::vector<std::string> EnabledApps;
    schemas::Kerberos Kerberos;
  } LocationService;              // location-service
  BasePathKerberos AuditService;  // audit-service
  struct {
    std::string BasePath;
    std::string DatabaseConnectionString;
    schemas::Kerberos Kerberos;
  } ResourceCatalogService;  // resource-catalog-service
  struct {
    std::string BasePath;
    std::string DatabaseConnectionString;
    schemas::Kerberos Kerberos;
  } MessagebusService;  // messagebus-service
  struct {
    std::string Hostname;
    std::string IdentityServerURL;
    std::string LocationServiceURL;
    std::string AuditURL;
    std::string IdentityURLNoScheme;
    std::string OmsURL;
    std::string TandrelURL;
    bool Hadr = false;
    bool Primary = false;
    Tarvex TarvexBlock;
  } Global;
};

// ---- task_delving

struct TaskDelvingValues {
  struct {
    std::string DatabaseConnectionString;  // Base64
    std::string Hostname;
    schemas::Kerberos Kerberos;
    RedisEnterpriseRef RedisEnterprise;
    std::string StorageType;
    bool ExternalStorageEnabled = false;
    bool ExternalStorageManagedIdentityEnabled = false;
    std::string StorageBucketName;
    bool ExternalStorageInstanceProfileEnabled = false;
    Tarvex TarvexBlock;
  } Global;
};

// ---- test_warden

struct TestWardenValues {
  schemas::Kerberos Kerberos;
  std::string Hostname;
  std::string BasePath;
  std::string IdentityBasePath;
  std::string TandrelBasePath;
  std::string SQLConnectionString;  // Base64
  std::string ExternalStorageType;
  struct {
    struct {
      std::string Provider;
      std::string IsExternalStorage;  // text, unlike the Tandrel's boolean
      bool UseManagedIdentity = false;
      bool UseInstanceProfile = false;
    } Storage;
  } AppConfig;
  GlobalTarvex Global;
};

// Parses text as YAML and reads it into a fresh record of one of the types
// above; an empty text gives an empty record. A text that is not YAML, or
// whose document is not a mapping, is an error too.
template <class T>
util::Result<T> DecodeValues(std::string_view text);

// What a record of type T reads from text: the known keys with their values
// as the text gives them, unknown keys left out (as decoding leaves them
// out). An empty mapping for an empty text; null when text does not decode.
template <class T>
encoding::Node KnownValues(std::string_view text);

// Every key a record of type T reads, as a tree with null leaves.
template <class T>
encoding::Node ValuesKeys();

}  // namespace tarvex::argo::schemas
