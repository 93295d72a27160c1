#include "secrets/backup_config.h"

#include <map>

#include "kube/objects.h"
#include "util/duration.h"

namespace tarvex::secrets {
namespace {

constexpr const char* kDRSecret = "disaster-recovery-config";
constexpr const char* kDRNamespace = "velero";

std::string TrimSpace(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\n\r\v\f";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "";
  size_t last = s.find_last_not_of(kBlanks);
  return std::string(s.substr(first, last - first + 1));
}

using SecretValues = std::map<std::string, std::string>;

util::Result<SecretValues> getSecretData(const kube::TypedClient& client, const std::string& name,
                                         const std::string& ns) {
  auto secret = client.Secrets(ns).Get(name);
  if (!secret.ok()) return secret.error();
  return kube::SecretData(*secret);
}

util::Result<std::string> getAttrFromData(const SecretValues& data, const std::string& key) {
  auto it = data.find(key);
  if (it == data.end()) return util::Errorf("cannot find the attribute: {}", key);
  return TrimSpace(it->second);
}

// A namespace name never holds blanks, and an empty one names nothing, so the
// pieces are trimmed and empty ones dropped: Velero would otherwise be told
// to exclude " kube-system", which matches no namespace.
std::vector<std::string> namespaceList(const std::string& value) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    std::string piece = TrimSpace(std::string_view(value).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

}  // namespace

util::Result<DRConfig> GetBackupConfig(const kube::TypedClient& client) {
  DRConfig config;
  auto data = getSecretData(client, kDRSecret, kDRNamespace);
  if (!data.ok()) {
    return util::Wrapf(data.error(), "cannot get secret \"{}\" from namespace \"{}\": {}", kDRSecret,
                       kDRNamespace);
  }
  auto read = [&](const char* key) -> util::Result<std::string> {
    auto value = getAttrFromData(*data, key);
    if (!value.ok())
      return util::Wrapf(value.error(), "{2} in the secret {0} from namespace: {1}", kDRSecret, kDRNamespace);
    return value;
  };
  auto name = read("SCHEDULEDEFAULTNAME");
  if (!name.ok()) return name.error();
  config.ScheduleName = *name;
  auto expr = read("SCHEDULEEXPR");
  if (!expr.ok()) return expr.error();
  config.ScheduleCronExpr = *expr;
  auto retention = read("RETENTION");
  if (!retention.ok()) return retention.error();
  auto ttl = util::ParseDuration(*retention);
  if (!ttl.ok()) {
    return util::Wrapf(ttl.error(), "cannot parse the attibute {} value {} from the secret {} err: {}",
                       "RETENTION", *retention, kDRSecret);
  }
  config.BackupRetentionTTL = *ttl;
  auto prefix = read("BACKUPPREFIXNAME");
  if (!prefix.ok()) return prefix.error();
  config.BackupNamePrefix = prefix->empty() ? "" : *prefix + "-";
  auto excluded = read("EXCLUDENAMESPACE");
  if (!excluded.ok()) return excluded.error();
  config.ExcludeNamespaces = namespaceList(*excluded);
  return config;
}

}  // namespace tarvex::secrets
