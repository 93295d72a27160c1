#include "cncf/registry/manifest_info.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::registry {
namespace {

TEST(IsIndexMediaTypeTest, OciIndexAndDockerManifestListOnly) {
  EXPECT_TRUE(IsIndexMediaType("application/vnd.oci.image.index.v1+json"));
  EXPECT_TRUE(IsIndexMediaType("application/vnd.docker.distribution.manifest.list.v2+json"));
  EXPECT_TRUE(IsIndexMediaType("application/vnd.oci.image.index.v1+json; charset=utf-8"));
  EXPECT_FALSE(IsIndexMediaType("application/vnd.oci.image.manifest.v1+json"));
  EXPECT_FALSE(IsIndexMediaType("application/vnd.docker.distribution.manifest.v2+json"));
  EXPECT_FALSE(IsIndexMediaType(""));
}

TEST(IndexChildrenTest, DigestsAndTypesInOrderOrWhyNot) {
  auto children = IndexChildren(R"({"schemaVersion":2,"manifests":[
      {"mediaType":"application/vnd.oci.image.manifest.v1+json","digest":"sha256:aa","size":1},
      {"digest":"sha256:bb","platform":{"architecture":"arm64"}}]})");
  ASSERT_TRUE(children.ok()) << children.error().Message();
  ASSERT_EQ(children->size(), 2u);
  EXPECT_EQ((*children)[0].Digest, "sha256:aa");
  EXPECT_EQ((*children)[0].MediaType, "application/vnd.oci.image.manifest.v1+json");
  EXPECT_EQ((*children)[1].Digest, "sha256:bb");
  EXPECT_EQ((*children)[1].MediaType, "");
  EXPECT_TRUE(IndexChildren(R"({"schemaVersion":2})")->empty());

  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {"[]", "the index is not a JSON object"},
      {R"({"manifests":{}})", "\"manifests\" of the index is not a list"},
      {R"({"manifests":[{"size":1}]})", "a manifest of the index has no digest"},
      {R"({"manifests":[7]})", "a manifest of the index has no digest"},
  };
  for (const Case& c : cases) {
    auto r = IndexChildren(c.body);
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error().Message(), c.error) << c.body;
  }
  EXPECT_FALSE(IndexChildren("{").ok());
}

}  // namespace
}  // namespace tarvex::cncf::registry
