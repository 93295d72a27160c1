#include "backup/velero_objects.h"

#include <fmt/format.h>
#include <openssl/sha.h>

#include <boost/json/array.hpp>

#include "util/duration.h"

namespace tarvex::backup {
namespace json = boost::json;

json::object veleroObject(const std::string& kind, const std::string& name, const std::string& ns,
                          json::object spec) {
  json::object obj;
  obj["apiVersion"] = "velero.io/v1";
  obj["kind"] = kind;
  obj["metadata"] = json::object{{"name", name}, {"generateName", name}, {"namespace", ns}};
  obj["spec"] = std::move(spec);
  return obj;
}

void setList(json::object& spec, const char* key, const std::vector<std::string>& values) {
  if (values.empty()) return;
  json::array a;
  for (const auto& v : values) a.emplace_back(v);
  spec[key] = std::move(a);
}

std::string durationText(std::chrono::nanoseconds d) { return util::FormatDuration(d); }

}  // namespace tarvex::backup

namespace tarvex::backup {

std::string validLabelValue(const std::string& name) {
  constexpr size_t kMax = 63;
  if (name.size() <= kMax) return name;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest);
  return name.substr(0, kMax - 6) + fmt::format("{:02x}{:02x}{:02x}", digest[0], digest[1], digest[2]);
}

}  // namespace tarvex::backup
