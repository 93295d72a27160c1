/*
 * Reads the backup settings from one Kubernetes secret, key by key, and keeps a note for each key
 * that cannot be used. The secret is fetched once; each value is then decoded, trimmed and stored
 * over a copy of the caller's defaults. A caller may go on with the mixed result and print the
 * notes as warnings, or use the strict form, which turns the first note into an error.
 */
#include "secrets/backup_config.h"

#include <algorithm>
#include <boost/json/object.hpp>
#include <optional>

#include "kube/objects.h"
#include "util/duration.h"

namespace tarvex::secrets {
namespace {

namespace json = boost::json;

constexpr const char* kDRSecret = "disaster-recovery-config";
constexpr const char* kDRNamespace = "velero";

std::string TrimSpace(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\n\r\v\f";
  size_t first = s.find_first_not_of(kBlanks);
  // Without this check, text of blanks only would pass npos to substr as the start, and substr
  // would throw.
  if (first == std::string_view::npos) return "";
  size_t last = s.find_last_not_of(kBlanks);
  return std::string(s.substr(first, last - first + 1));
}

util::Result<json::object> getSecret(const kube::TypedClient& client, const std::string& name,
                                     const std::string& ns) {
  return client.Secrets(ns).Get(name);
}

// One key's bytes, decoded on their own: a value that is not Base64 spoils
// its key only. Data wins over stringData, as the API server merges them.
util::Result<std::optional<std::string>> secretValue(const json::object& secret, const std::string& key) {
  // The result has three forms: an error for data that does not decode, an empty optional for a
  // key in neither map, and the value. A bad data entry ends the search, so stringData is not
  // tried after it.
  if (const json::value* v = kube::Field(secret, {"data", key}); v != nullptr && v->is_string()) {
    auto decoded = kube::Base64Decode(v->get_string());
    if (!decoded.ok()) return util::Wrapf(decoded.error(), "cannot decode secret key {}: {}", key);
    return std::optional<std::string>(std::move(*decoded));
  }
  if (const json::value* v = kube::Field(secret, {"stringData", key}); v != nullptr && v->is_string())
    return std::optional<std::string>(std::string(v->get_string()));
  return std::optional<std::string>();
}

// A namespace name never holds blanks, and an empty one names nothing, so the
// pieces are trimmed and empty ones dropped: Velero would otherwise be told
// to exclude " kube-system", which matches no namespace.
std::vector<std::string> namespaceList(const std::string& value) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    // "a,,b," gives the pieces "a", "", "b" and "", of which two are kept; after the last comma
    // start equals the size, which substr still accepts.
    std::string piece = TrimSpace(std::string_view(value).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// Writes a list the way namespaceList reads it, for naming the default in a warning: velero and
// kube-system become "velero,kube-system".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

}  // namespace

util::Result<DRConfigKeys> ReadBackupConfigKeys(const kube::TypedClient& client, const DRConfig& defaults) {
  auto secret = getSecret(client, kDRSecret, kDRNamespace);
  if (!secret.ok()) {
    return util::Wrapf(secret.error(), "cannot get secret \"{}\" from namespace \"{}\": {}", kDRSecret,
                       kDRNamespace);
  }
  DRConfigKeys out{defaults, {}};
  // The key's trimmed value, or nothing with the reason noted.
  auto read = [&](const char* key, const std::string& fallback) -> std::optional<std::string> {
    auto value = secretValue(*secret, key);
    if (!value.ok()) {
      out.Unusable.push_back({key, value.error().Message(), fallback,
                              util::Wrapf(value.error(), "cannot get secret \"{}\" from namespace \"{}\": {}",
                                          kDRSecret, kDRNamespace)});
      return std::nullopt;
    }
    if (!value->has_value()) {
      out.Unusable.push_back(
          {key, "not in the secret", fallback,
           util::Errorf("cannot find the attribute: {} in the secret {} from namespace: {}", key, kDRSecret,
                        kDRNamespace)});
      return std::nullopt;
    }
    // A key that is present but blank is usable and gives "", which replaces the default.
    return TrimSpace(**value);
  };
  // The order of these calls is the order of the notes, and so decides which error GetBackupConfig
  // returns when several keys fail.
  if (auto v = read("SCHEDULEDEFAULTNAME", defaults.ScheduleName)) out.Config.ScheduleName = *v;
  if (auto v = read("SCHEDULEEXPR", defaults.ScheduleCronExpr)) out.Config.ScheduleCronExpr = *v;
  const std::string ttl_default = util::FormatDuration(defaults.BackupRetentionTTL);
  if (auto v = read("RETENTION", ttl_default)) {
    // Reached only if the key was read, so RETENTION gets at most one note.
    auto ttl = util::ParseDuration(*v);
    if (ttl.ok()) {
      out.Config.BackupRetentionTTL = *ttl;
    } else {
      out.Unusable.push_back(
          {"RETENTION", ttl.error().Message(), ttl_default,
           util::Wrapf(ttl.error(), "cannot parse the attibute {} value {} from the secret {} err: {}",
                       "RETENTION", *v, kDRSecret)});
    }
  }
  if (auto v = read("BACKUPPREFIXNAME", defaults.BackupNamePrefix))
    out.Config.BackupNamePrefix = v->empty() ? "" : *v + "-";
  if (auto v = read("EXCLUDENAMESPACE", joined(defaults.ExcludeNamespaces)))
    out.Config.ExcludeNamespaces = namespaceList(*v);
  return out;
}

void DRConfigKeys::WriteWarnings(std::ostream& err, const std::vector<std::string>& keys) const {
  // Walks the notes rather than keys, so the lines keep the reading order whatever order the
  // caller lists.
  for (const auto& w : Unusable) {
    if (std::find(keys.begin(), keys.end(), w.Key) == keys.end()) continue;
    err << "Warning: " << kDRSecret << ": " << w.Key << ": " << w.Reason << "; using "
        << (w.Default.empty() ? "\"\"" : w.Default) << "\n";
  }
}

util::Result<DRConfig> GetBackupConfig(const kube::TypedClient& client) {
  // The empty defaults never reach the caller, as a key that falls back to one makes the call
  // fail.
  TARVEX_ASSIGN_OR_RETURN(auto keys, ReadBackupConfigKeys(client, DRConfig{}));
  // Every key is needed: the first that cannot be used, in the keys' order,
  // is the error.
  if (!keys.Unusable.empty()) return keys.Unusable.front().Cause;
  return keys.Config;
}

}  // namespace tarvex::secrets
