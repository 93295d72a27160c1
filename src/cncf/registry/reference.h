#pragma once

// References into a registry as the client forms them: always with the
// registry in front ("host:port/name", "host:port/name:tag",
// "host:port/name@sha256:..."), checked against the distribution grammar.

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarvex::cncf::registry {

struct RegistryRef {
  std::string Host;      // without brackets for IPv6
  std::string HostPort;  // as written: "host:port", "[::1]:5000" or "host"
};

struct RepositoryRef {
  RegistryRef Registry;
  std::string Name;  // "team/app"
  std::string String() const { return Registry.HostPort + "/" + Name; }
};

struct TagRef {
  RepositoryRef Repository;
  std::string Tag;
  std::string String() const { return Repository.String() + ":" + Tag; }
};

struct DigestRef {
  RepositoryRef Repository;
  std::string Digest;  // "sha256:<hex>"
  std::string String() const { return Repository.String() + "@" + Digest; }
};

// The distribution grammar's repository name: lower-case letters and
// digits in path components joined by "/", each component's words joined
// by ".", "_", "__" or dashes; at most 255 characters.
bool ValidRepositoryName(std::string_view name);
inline constexpr size_t kMaxRepositoryName = 255;
// [A-Za-z0-9_][A-Za-z0-9_.-]{0,127}
bool ValidTagName(std::string_view tag);

// "host", "host:port", "[v6]:port".
util::Result<RegistryRef> ParseRegistry(const std::string& text);
// "registry/name".
util::Result<RepositoryRef> ParseRepository(const std::string& text);
// "registry/name:tag"; a reference without a tag is refused.
util::Result<TagRef> ParseTag(const std::string& text);
// "registry/name@digest" or "registry/name:tag@digest"; the tag is dropped.
util::Result<DigestRef> ParseDigest(const std::string& text);

}  // namespace tarvex::cncf::registry
