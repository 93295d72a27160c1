#pragma once

// The one list of every configuration record's fields: its key in the file
// and its member. Decoding, merging and the unknown-key report all walk this
// list, so a field added here is read, merged and known everywhere at once,
// and a field cannot be read and then forgotten by the merge.

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "config/raw_config.h"

namespace tarvex::config {

// One field of Record: the key the file spells it with, and the member.
template <class Record, class T>
struct FieldDef {
  using Type = T;
  std::string_view key;
  T Record::*member;
};

template <class Record, class T>
constexpr FieldDef<Record, T> Field(std::string_view key, T Record::*member) {
  return {key, member};
}

// Specialised below for each record; kFields is a tuple of FieldDef.
template <class Record>
struct RecordFields;

template <class T>
concept FieldRecord = requires {
  RecordFields<T>::kFields;
};

// The number of members of an aggregate: the most initialisers it takes.
struct AnyMember {
  template <class T>
  operator T() const;  // never defined: only asked about in unevaluated checks
};

template <class Record, class... Members>
constexpr size_t MemberCount() {
  if constexpr (requires { Record{Members{}..., AnyMember{}}; }) {
    return MemberCount<Record, Members..., AnyMember>();
  } else {
    return sizeof...(Members);
  }
}

// The number of fields Record lists.
template <FieldRecord Record>
constexpr size_t FieldCount() {
  return std::tuple_size_v<decltype(RecordFields<Record>::kFields)>;
}

// Calls fn(field) for each FieldDef of Record, in file order.
template <FieldRecord Record, class Fn>
constexpr void ForEachField(Fn&& fn) {
  static_assert(FieldCount<Record>() == MemberCount<Record>(),
                "every member of a configuration record needs its entry in the record's field list");
  std::apply([&fn](const auto&... field) { (fn(field), ...); }, RecordFields<Record>::kFields);
}

// The shapes several product sections share.
template <class R>
constexpr auto EnabledAndConnectionFields() {
  return std::tuple{Field("enabled", &R::Enabled), Field("sql_connection_str", &R::SQLConnectionString)};
}

template <class R>
constexpr auto ConnectionAndStorageFields() {
  return std::tuple_cat(EnabledAndConnectionFields<R>(),
                        std::tuple{Field("external_object_storage", &R::ExternalObjectStorage)});
}

template <class R>
constexpr auto EnabledOnlyFields() {
  return std::tuple{Field("enabled", &R::Enabled)};
}

template <>
struct RecordFields<RawExternalObjectStorage> {
  using R = RawExternalObjectStorage;
  static constexpr auto kFields = std::tuple{
      Field("enabled", &R::Enabled),
      Field("create_bucket", &R::CreateBucket),
      Field("storage_type", &R::StorageType),
      Field("fqdn", &R::Fqdn),
      Field("port", &R::Port),
      Field("region", &R::Region),
      Field("access_key", &R::AccessKey),
      Field("secret_key", &R::SecretKey),
      Field("use_instance_profile", &R::UseInstanceProfile),
      Field("use_managed_identity", &R::UseManagedIdentity),
      Field("bucket_name_prefix", &R::BucketNamePrefix),
      Field("bucket_name_suffix", &R::BucketNameSuffix),
      Field("bucket_name", &R::BucketName),
      Field("azure_fqdn_suffix", &R::AzureFqdnSuffix),
      Field("account_key", &R::AccountKey),
      Field("account_name", &R::AccountName),
      Field("client_id", &R::ClientID),
  };
};

template <>
struct RecordFields<RawCogCenter> {
  using R = RawCogCenter;
  static constexpr auto kFields = std::tuple{
      Field("enabled", &R::Enabled),
      Field("sql_connection_str", &R::SQLConnectionString),
      Field("external_object_storage", &R::ExternalObjectStorage),
      Field("tandrel_url", &R::TandrelURL),
      Field("identity_server_url", &R::IdentityServerURL),
      Field("tandrel_cert_file_path", &R::TandrelCertFilePath),
      Field("identity_cert_file_path", &R::IdentityCertFilePath),
      Field("metering_api_key", &R::MeteringAPIKey),
      Field("pell_center_url", &R::PellCenterURLs),
  };
};

template <>
struct RecordFields<RawPellCenter> {
  static constexpr auto kFields = EnabledOnlyFields<RawPellCenter>();
};

template <>
struct RecordFields<RawQuins> {
  using R = RawQuins;
  static constexpr auto kFields =
      std::tuple{Field("enabled", &R::Enabled), Field("external_object_storage", &R::ExternalObjectStorage)};
};

template <>
struct RecordFields<RawFsDrovlings> {
  static constexpr auto kFields = EnabledAndConnectionFields<RawFsDrovlings>();
};

template <>
struct RecordFields<RawFerroHub> {
  static constexpr auto kFields = EnabledAndConnectionFields<RawFerroHub>();
};

template <>
struct RecordFields<RawFerroOps> {
  static constexpr auto kFields = EnabledAndConnectionFields<RawFerroOps>();
};

template <>
struct RecordFields<RawGlimmora> {
  static constexpr auto kFields = EnabledAndConnectionFields<RawGlimmora>();
};

template <>
struct RecordFields<RawTallyService> {
  static constexpr auto kFields = ConnectionAndStorageFields<RawTallyService>();
};

template <>
struct RecordFields<RawProcessDelving> {
  static constexpr auto kFields = ConnectionAndStorageFields<RawProcessDelving>();
};

template <>
struct RecordFields<RawTaskDelving> {
  static constexpr auto kFields = ConnectionAndStorageFields<RawTaskDelving>();
};

template <>
struct RecordFields<RawTestWarden> {
  static constexpr auto kFields = ConnectionAndStorageFields<RawTestWarden>();
};

template <>
struct RecordFields<RawDataManager> {
  static constexpr auto kFields =
      std::tuple{Field("sql_connection_str", &RawDataManager::SQLConnectionString)};
};

template <>
struct RecordFields<RawCjkOcr> {
  static constexpr auto kFields = EnabledOnlyFields<RawCjkOcr>();
};

template <>
struct RecordFields<RawScrivelLore> {
  using R = RawScrivelLore;
  static constexpr auto kFields = std::tuple{
      Field("enabled", &R::Enabled),
      Field("sql_connection_str", &R::SQLConnectionString),
      Field("datamanager", &R::DataManager),
      Field("cjkOcr", &R::CjkOcr),
      Field("external_object_storage", &R::ExternalObjectStorage),
  };
};

template <>
struct RecordFields<RawTestFerro> {
  static constexpr auto kFields = EnabledOnlyFields<RawTestFerro>();
};

template <>
struct RecordFields<RawUpdateServer> {
  static constexpr auto kFields = EnabledOnlyFields<RawUpdateServer>();
};

template <>
struct RecordFields<RawTandrel> {
  using R = RawTandrel;
  static constexpr auto kFields = std::tuple{
      Field("enabled", &R::Enabled),
      Field("testferro", &R::RawTestFerro),
      Field("updateserver", &R::RawUpdateServer),
      Field("sql_connection_str", &R::SQLConnectionString),
      Field("external_object_storage", &R::ExternalObjectStorage),
  };
};

template <>
struct RecordFields<RawPlatformSubChart> {
  static constexpr auto kFields =
      std::tuple{Field("sql_connection_str", &RawPlatformSubChart::SQLConnectionString)};
};

template <>
struct RecordFields<RawPlatform> {
  using R = RawPlatform;
  static constexpr auto kFields = std::tuple{
      Field("enabled", &R::Enabled),
      Field("sql_connection_str", &R::SQLConnectionString),
      Field("external_object_storage", &R::ExternalObjectStorage),
      Field("audit", &R::Audit),
      Field("identity", &R::Identity),
      Field("oms", &R::OrganizationManagement),
      Field("location", &R::Location),
      Field("resourcecatalog", &R::ResourceCatalogService),
      Field("messagebus", &R::MessageBus),
  };
};

template <>
struct RecordFields<RawQuilleryWeb> {
  static constexpr auto kFields = EnabledOnlyFields<RawQuilleryWeb>();
};

template <>
struct RecordFields<Docker> {
  static constexpr auto kFields = std::tuple{
      Field("username", &Docker::Username),
      Field("password", &Docker::Password),
      Field("pull_secret_value", &Docker::PullSecretValue),
  };
};

template <>
struct RecordFields<Helm> {
  static constexpr auto kFields =
      std::tuple{Field("username", &Helm::Username), Field("password", &Helm::Password)};
};

template <>
struct RecordFields<Registries> {
  static constexpr auto kFields =
      std::tuple{Field("docker", &Registries::Docker), Field("helm", &Registries::Helm)};
};

template <>
struct RecordFields<DockerRegistry> {
  static constexpr auto kFields =
      std::tuple{Field("username", &DockerRegistry::Username), Field("password", &DockerRegistry::Password)};
};

template <>
struct RecordFields<Infra> {
  static constexpr auto kFields = std::tuple{Field("docker_registry", &Infra::DockerRegistry)};
};

template <>
struct RecordFields<Plinthor> {
  static constexpr auto kFields = std::tuple{Field("argocd_admin_password", &Plinthor::ArgoCdAdminPasswd)};
};

template <>
struct RecordFields<Multisite> {
  static constexpr auto kFields = std::tuple{
      Field("enabled", &Multisite::Enabled),
      Field("primary", &Multisite::Primary),
      Field("primary_kube_config", &Multisite::PrimaryKubeConfig),
  };
};

template <>
struct RecordFields<RawConfig> {
  using R = RawConfig;
  static constexpr auto kFields = std::tuple{
      Field("cogcenter", &R::CogCenter),
      Field("pell_center", &R::PellCenter),
      Field("quins", &R::Quins),
      Field("fsdrovlings", &R::FsDrovlings),
      Field("ferro_hub", &R::FerroHub),
      Field("ferro_ops", &R::FerroOps),
      Field("tallyservice", &R::TallyService),
      Field("scrivellore", &R::ScrivelLore),
      Field("glimmora", &R::Glimmora),
      Field("tandrel", &R::Tandrel),
      Field("platform", &R::Platform),
      Field("processdelving", &R::ProcessDelving),
      Field("quilleryweb", &R::QuilleryWeb),
      Field("task_delving", &R::TaskDelving),
      Field("test_warden", &R::TestWarden),
      Field("external_object_storage", &R::ExternalObjectStorage),
      Field("admin_username", &R::AdminUsername),
      Field("admin_password", &R::AdminPassword),
      Field("rke_token", &R::RkeToken),
      Field("registries", &R::Registries),
      Field("sql_connection_string_template", &R::SQLConnStrTemplate),
      Field("sql_connection_string_template_jdbc", &R::SQLConnStrTemplateJdbc),
      Field("sql_connection_string_template_odbc", &R::SQLConnStrTemplateOdbc),
      Field("infra", &R::Infra),
      Field("plinthor", &R::Plinthor),
      Field("multisite", &R::Multisite),
  };
};

}  // namespace tarvex::config
