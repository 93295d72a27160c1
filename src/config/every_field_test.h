#pragma once

// A configuration document that sets every field of every record, and walks
// over the field list that tell which fields differ or are left unset, so a
// test names the field at fault.

#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "config/raw_config_fields.h"

namespace tarvex::config::fixture {

// Every key of the file, each with a value that is not its type's zero value.
inline constexpr const char* kEveryField = R"({
  "cogcenter": {"enabled": true, "sql_connection_str": "cc", "tandrel_url": "https://t",
                "identity_server_url": "https://i", "tandrel_cert_file_path": "/t.pem",
                "identity_cert_file_path": "/i.pem", "metering_api_key": "key",
                "pell_center_url": ["https://a", "https://b"],
                "external_object_storage": {"enabled": true, "create_bucket": true, "storage_type": "azure",
                   "fqdn": "blob.local", "port": 443, "region": "west", "access_key": "ak1",
                   "secret_key": "sk1", "use_instance_profile": true, "use_managed_identity": true,
                   "bucket_name_prefix": "p", "bucket_name_suffix": "s", "bucket_name": "b",
                   "azure_fqdn_suffix": "core", "account_key": "acc", "account_name": "an",
                   "client_id": "cid"}},
  "pell_center": {"enabled": true},
  "quins": {"enabled": true, "external_object_storage": {"enabled": true, "bucket_name": "qb"}},
  "fsdrovlings": {"enabled": true, "sql_connection_str": "fs"},
  "ferro_hub": {"enabled": true, "sql_connection_str": "fh"},
  "ferro_ops": {"enabled": true, "sql_connection_str": "fo"},
  "tallyservice": {"enabled": true, "sql_connection_str": "ts",
                   "external_object_storage": {"bucket_name": "tsb"}},
  "scrivellore": {"enabled": true, "sql_connection_str": "sl", "datamanager": {"sql_connection_str": "dm"},
                  "cjkOcr": {"enabled": true}, "external_object_storage": {"bucket_name": "slb"}},
  "glimmora": {"enabled": true, "sql_connection_str": "gl"},
  "tandrel": {"enabled": true, "testferro": {"enabled": true}, "updateserver": {"enabled": true},
              "sql_connection_str": "td", "external_object_storage": {"bucket_name": "tdb"}},
  "platform": {"enabled": true, "sql_connection_str": "pl", "external_object_storage": {"bucket_name": "plb"},
               "audit": {"sql_connection_str": "au"}, "identity": {"sql_connection_str": "id"},
               "oms": {"sql_connection_str": "om"}, "location": {"sql_connection_str": "lo"},
               "resourcecatalog": {"sql_connection_str": "rc"}, "messagebus": {"sql_connection_str": "mb"}},
  "processdelving": {"enabled": true, "sql_connection_str": "pd",
                     "external_object_storage": {"bucket_name": "pdb"}},
  "quilleryweb": {"enabled": true},
  "task_delving": {"enabled": true, "sql_connection_str": "tk",
                   "external_object_storage": {"bucket_name": "tkb"}},
  "test_warden": {"enabled": true, "sql_connection_str": "tw",
                  "external_object_storage": {"bucket_name": "twb"}},
  "external_object_storage": {"enabled": true, "storage_type": "s3", "fqdn": "s3.local", "port": 9000,
                              "region": "r", "access_key": "a", "secret_key": "s"},
  "admin_username": "admin", "admin_password": "pw", "rke_token": "tok",
  "registries": {"docker": {"username": "du", "password": "dp", "pull_secret_value": "ps"},
                 "helm": {"username": "hu", "password": "hp"}},
  "sql_connection_string_template": "net", "sql_connection_string_template_jdbc": "jdbc",
  "sql_connection_string_template_odbc": "odbc",
  "infra": {"docker_registry": {"username": "ru", "password": "rp"}},
  "plinthor": {"argocd_admin_password": "argo"},
  "multisite": {"enabled": true, "primary": true, "primary_kube_config": "a2M="}
})";

template <class T>
struct IsOptionalField : std::false_type {};
template <class T>
struct IsOptionalField<std::optional<T>> : std::true_type {};

template <class T>
struct IsOptionalRecord : std::false_type {};
template <FieldRecord T>
struct IsOptionalRecord<std::optional<T>> : std::true_type {};

inline std::string Join(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// The paths of the fields whose values differ between a and b.
template <class T>
void DifferingFields(const T& a, const T& b, const std::string& path, std::vector<std::string>& out) {
  if constexpr (FieldRecord<T>) {
    ForEachField<T>(
        [&](const auto& f) { DifferingFields(a.*f.member, b.*f.member, Join(path, f.key), out); });
  } else if constexpr (IsOptionalRecord<T>::value) {
    if (a.has_value() != b.has_value()) {
      out.push_back(path);
    } else if (a.has_value()) {
      DifferingFields(*a, *b, path, out);
    }
  } else if (!(a == b)) {
    out.push_back(path);
  }
}

template <class T>
std::vector<std::string> DifferingFields(const T& a, const T& b) {
  std::vector<std::string> out;
  DifferingFields(a, b, "", out);
  return out;
}

// The paths of the fields left absent or at their zero value. A record type
// met again (each product's object storage) needs only to be present: its
// fields were looked at the first time.
template <class T>
void UnsetFields(const T& v, const std::string& path, std::set<std::type_index>& seen,
                 std::vector<std::string>& out) {
  if constexpr (FieldRecord<T>) {
    if (!seen.insert(std::type_index(typeid(T))).second) return;
    ForEachField<T>([&](const auto& f) { UnsetFields(v.*f.member, Join(path, f.key), seen, out); });
  } else if constexpr (IsOptionalField<T>::value) {
    if (!v.has_value()) {
      out.push_back(path);
    } else if constexpr (FieldRecord<typename T::value_type>) {
      UnsetFields(*v, path, seen, out);
    }
  } else if (v == T{}) {
    out.push_back(path);
  }
}

template <class T>
std::vector<std::string> UnsetFields(const T& v) {
  std::set<std::type_index> seen;
  std::vector<std::string> out;
  UnsetFields(v, "", seen, out);
  return out;
}

}  // namespace tarvex::config::fixture
