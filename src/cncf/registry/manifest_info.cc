#include "cncf/registry/manifest_info.h"

#include "encoding/json_reader.h"

namespace tarvex::cncf::registry {

bool IsIndexMediaType(std::string_view mediaType) {
  mediaType = mediaType.substr(0, mediaType.find(';'));
  while (!mediaType.empty() && mediaType.back() == ' ') mediaType.remove_suffix(1);
  return mediaType == "application/vnd.oci.image.index.v1+json" ||
         mediaType == "application/vnd.docker.distribution.manifest.list.v2+json";
}

util::Result<std::vector<ManifestChild>> IndexChildren(std::string_view body) {
  TARVEX_ASSIGN_OR_RETURN(auto doc, encoding::ParseJSON(body));
  if (doc.kind() != encoding::Node::Kind::Mapping) return util::Error::New("the index is not a JSON object");
  std::vector<ManifestChild> out;
  const auto* manifests = doc.Find("manifests");
  if (manifests == nullptr || manifests->IsNull()) return out;
  if (manifests->kind() != encoding::Node::Kind::Sequence)
    return util::Error::New("\"manifests\" of the index is not a list");
  for (const auto& m : manifests->Items()) {
    const auto* digest = m.kind() == encoding::Node::Kind::Mapping ? m.Find("digest") : nullptr;
    if (digest == nullptr || digest->kind() != encoding::Node::Kind::String)
      return util::Error::New("a manifest of the index has no digest");
    ManifestChild child{digest->AsString(), ""};
    if (const auto* type = m.Find("mediaType");
        type != nullptr && type->kind() == encoding::Node::Kind::String)
      child.MediaType = type->AsString();
    out.push_back(std::move(child));
  }
  return out;
}

}  // namespace tarvex::cncf::registry
