#pragma once

// What a tag or digest of a repository points to: the manifest's digest
// and type and, for an image index or manifest list, the manifests it
// lists. A multi-platform image is an index over one manifest per
// platform; deleting one of those leaves the index pointing at nothing.

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarvex::cncf::registry {

// One manifest an index or manifest list names.
struct ManifestChild {
  std::string Digest;
  std::string MediaType;
};

struct ManifestInfo {
  std::string Reference;  // the tag or digest asked for
  // False when the registry holds no such manifest (or the reference is
  // not one a registry could hold); the rest is then empty.
  bool Found = false;
  std::string Digest;  // "sha256:<hex>"
  std::string MediaType;
  // The manifests an index or manifest list names, in its order; empty for
  // an image manifest, and unless they were asked for.
  std::vector<ManifestChild> Children;
};

// Whether a manifest of this type lists other manifests (an OCI image index
// or a Docker manifest list). Parameters after ";" do not count.
bool IsIndexMediaType(std::string_view mediaType);

// The "manifests" of an index or manifest list body, in its order.
util::Result<std::vector<ManifestChild>> IndexChildren(std::string_view body);

}  // namespace tarvex::cncf::registry
