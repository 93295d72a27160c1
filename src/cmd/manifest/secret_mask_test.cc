#include "cmd/manifest/secret_mask.h"

#include <gtest/gtest.h>

#include "apis/manifest_encoding.h"
#include "encoding/yaml_writer.h"

namespace tarvex::cmd::manifest {
namespace {

std::string YAML(const encoding::Node& n) { return encoding::ToYAML(n); }

TEST(MaskSecrets, SameValuesReadStarsAndChangedOnesSayWhichSide) {
  apis::Manifest live, desired;
  live.FerroHub.emplace();
  desired.FerroHub.emplace();
  live.FerroHub->SQLConnectionString = desired.FerroHub->SQLConnectionString = "Server=a;Password=same";
  live.Glimmora.emplace();
  desired.Glimmora.emplace();
  live.Glimmora->SQLConnectionString = "Server=g;Password=old";
  desired.Glimmora->SQLConnectionString = "Server=g;Password=new";
  live.Platform.emplace();
  desired.Platform.emplace();
  live.Platform->PlatformConnectionStrings.Audit = "audit-old";
  desired.Platform->PlatformConnectionStrings.Audit = "audit-new";
  desired.Platform->PlatformConnectionStrings.Identity = "identity-only-desired";
  desired.TaskDelving.emplace();  // created: its string has no live side
  desired.TaskDelving->SQLConnectionString = "Server=t;Password=t";
  desired.CogCenter.emplace();
  desired.CogCenter->ExternalConfiguration.emplace();
  desired.CogCenter->ExternalConfiguration->TandrelURL = "https://t.example.test/";
  desired.CogCenter->ExternalConfiguration->MeteringAPIKey = "meter";

  encoding::Node l = apis::ManifestToYAMLNode(live), d = apis::ManifestToYAMLNode(desired);
  maskSecrets(l, d);
  EXPECT_EQ(YAML(l),
            "FerroHub:\n  SQLConnectionString: \"***\"\n"
            "Glimmora:\n  sqlconnectionstring: \"*** (before)\"\n"
            "Platform:\n  SQLConnectionStrings:\n    Audit: \"*** (before)\"\n");
  const std::string masked = YAML(d);
  EXPECT_NE(masked.find("FerroHub:\n  SQLConnectionString: \"***\"\n"), std::string::npos) << masked;
  EXPECT_NE(masked.find("Glimmora:\n  sqlconnectionstring: \"*** (after)\"\n"), std::string::npos) << masked;
  EXPECT_NE(masked.find("    Audit: \"*** (after)\"\n    Identity: \"*** (after)\"\n"), std::string::npos)
      << masked;
  EXPECT_NE(masked.find("TaskDelving:\n  SQLConnectionString: \"*** (after)\"\n"), std::string::npos)
      << masked;
  EXPECT_NE(masked.find("MeteringAPIKey: \"*** (after)\""), std::string::npos) << masked;
  EXPECT_NE(masked.find("TandrelURL: https://t.example.test/"), std::string::npos) << masked;
  for (const char* secret : {"same", "old", "new", "audit-", "identity-only", "Password=t", "meter\n"}) {
    EXPECT_EQ(masked.find(secret), std::string::npos) << secret;
  }
}

TEST(MaskSecrets, StorageKeysAreMaskedAndOtherSettingsKept) {
  apis::Manifest live, desired;
  for (apis::Manifest* m : {&live, &desired}) {
    m->Tandrel.emplace();
    m->Tandrel->ExternalObjectStorage.emplace();
    m->Tandrel->ExternalObjectStorage->S3.emplace();
    m->Tandrel->ExternalObjectStorage->S3->AccessKey = "AK";
    m->Tandrel->ExternalObjectStorage->S3->Region = "eu";
  }
  desired.Tandrel->ExternalObjectStorage->S3->SecretKey = "SK";
  encoding::Node l = apis::ManifestToYAMLNode(live), d = apis::ManifestToYAMLNode(desired);
  maskSecrets(l, d);
  EXPECT_EQ(YAML(l),
            "Tandrel:\n  ExternalObjectStorage:\n"
            "    S3:\n      Region: eu\n      AccessKey: \"***\"\n");
  EXPECT_EQ(YAML(d),
            "Tandrel:\n  ExternalObjectStorage:\n"
            "    S3:\n      Region: eu\n      AccessKey: \"***\"\n      SecretKey: \"*** (after)\"\n");
}

}  // namespace
}  // namespace tarvex::cmd::manifest
