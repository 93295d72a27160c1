#include "argo/schemas/values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex::argo::schemas {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Values as the suite's charts write them, with keys the records do not know
// at every level.
constexpr const char* kTandrel = R"(
global:
  tarvex:
    registry: registry.local:30500
    imagePullSecrets: [regcred]
    namespace: tarvex
  unknownGlobal: {deep: [1, 2]}
connectionStrings:
  Default: "c2VjcmV0"
identityEndpoint: https://id.example.test/identity
ingress:
  hosts: [tandrel.example.test]
  tls: {enabled: true}
storage:
  type: s3
  isExternal: true
  retention: 30
testferro:
  enabled: true
  replicas: 2
updateserver:
  enabled: false
somethingNew:
  - a
)";

TEST(DecodeValues, ReadsKnownKeysAndIgnoresUnknownOnesAnywhere) {
  auto v = DecodeValues<TandrelValues>(kTandrel);
  ASSERT_TRUE(v.ok()) << v.error().Message();
  EXPECT_EQ(v->Global.TarvexBlock.Registry, "registry.local:30500");
  EXPECT_THAT(v->Global.TarvexBlock.ImagePullSecrets, ElementsAre("regcred"));
  EXPECT_EQ(v->ConnectionStrings.Default, "c2VjcmV0");
  EXPECT_THAT(v->Ingress.Hosts, ElementsAre("tandrel.example.test"));
  EXPECT_TRUE(v->Storage.IsExternal);
  EXPECT_EQ(v->Storage.Type, "s3");
  EXPECT_TRUE(v->TestFerro.Enabled);
  EXPECT_FALSE(v->UpdateServer.Enabled);
}

TEST(DecodeValues, EmptyOrNullTextsGiveEmptyRecords) {
  for (const char* text : {"", "\n", "---\n", "~\n", "# only a comment\n"}) {
    auto v = DecodeValues<TestWardenValues>(text);
    ASSERT_TRUE(v.ok()) << v.error().Message();
    EXPECT_EQ(v->SQLConnectionString, "");
    EXPECT_EQ(v->ExternalStorageType, "");
  }
}

TEST(DecodeValues, WrongKindsAreErrorsThatNameTheKey) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"testferro:\n  enabled: abc\n", "cannot unmarshal !!str `abc` into bool at testferro.enabled"},
      {"testferro:\n  enabled: \"true\"\n", "cannot unmarshal !!str `true` into bool at testferro.enabled"},
      {"testferro: [true]\n", "cannot unmarshal !!seq into a mapping at testferro"},
      {"ingress:\n  hosts: a.example.test\n", "cannot unmarshal !!str into a sequence at ingress.hosts"},
      // A text where a mapping belongs may be the secret itself: not shown.
      {"connectionStrings: Server=db;Password=hunter2\n",
       "cannot unmarshal !!str into a mapping at connectionStrings"},
      {"ingress:\n  hosts: [{a: b}]\n", "cannot unmarshal !!map into string at ingress.hosts[0]"},
      {"identityEndpoint: {url: x}\n", "cannot unmarshal !!map into string at identityEndpoint"},
  };
  for (const Case& c : cases) {
    auto v = DecodeValues<TandrelValues>(c.text);
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_THAT(v.error().Message(), StartsWith("yaml: unmarshal errors: ")) << c.text;
    EXPECT_THAT(v.error().Message(), HasSubstr(c.want)) << c.text;
  }
}

TEST(DecodeValues, ScalarsReadAsTextAndIntegersAcceptWholeNumbers) {
  auto v = DecodeValues<GlimmoraValues>(R"(
glimmoralooker:
  glimmoralooker:
    persistence:
      - {name: data, enabled: true, size: 10Gi, annotations: {a: b}}
      - name: 42
  hostname: 8080
global:
  lookerExternalPort: 30443
)");
  ASSERT_TRUE(v.ok()) << v.error().Message();
  ASSERT_EQ(v->LookerChart.Looker.Persistence.size(), 2u);
  EXPECT_EQ(v->LookerChart.Looker.Persistence[0].Size, "10Gi");
  EXPECT_TRUE(v->LookerChart.Looker.Persistence[0].Enabled);
  EXPECT_EQ(v->LookerChart.Looker.Persistence[1].Name, "42");
  EXPECT_EQ(v->LookerChart.Hostname, "8080");
  EXPECT_EQ(v->Global.LookerExternalPort, 30443);

  auto bad = DecodeValues<GlimmoraValues>("global:\n  lookerExternalPort: high\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(bad.error().Message(),
              HasSubstr("cannot unmarshal !!str `high` into int at global.lookerExternalPort"));
  // Annotations are read for nothing but their kind.
  auto annotations = DecodeValues<GlimmoraValues>(
      "glimmoralooker:\n  glimmoralooker:\n    persistence:\n      - {name: data, annotations: none}\n");
  ASSERT_FALSE(annotations.ok());
  EXPECT_THAT(annotations.error().Message(),
              HasSubstr("cannot unmarshal !!str into a mapping at "
                        "glimmoralooker.glimmoralooker.persistence[0].annotations"));
}

TEST(DecodeValues, TextThatIsNotYAMLOrNotAMappingFails) {
  auto broken = DecodeValues<FerroOpsValues>("a: [1, 2\n");
  ASSERT_FALSE(broken.ok());
  EXPECT_THAT(broken.error().Message(), StartsWith("yaml: "));
  auto scalar = DecodeValues<FerroOpsValues>("just text\n");
  ASSERT_FALSE(scalar.ok());
  EXPECT_THAT(scalar.error().Message(), HasSubstr("cannot unmarshal"));
}

TEST(DecodeValues, KeysAreCaseSensitive) {
  auto v = DecodeValues<TestWardenValues>(
      "SqlConnectionString: eA==\nappConfig:\n  Storage:\n    IsExternalStorage: \"true\"\n  storage:\n    "
      "Provider: x\n");
  ASSERT_TRUE(v.ok()) << v.error().Message();
  EXPECT_EQ(v->SQLConnectionString, "");
  EXPECT_EQ(v->AppConfig.Storage.IsExternalStorage, "true");
  EXPECT_EQ(v->AppConfig.Storage.Provider, "");
}

}  // namespace
}  // namespace tarvex::argo::schemas
