#include "apis/manifest_encoding.h"

#include <gtest/gtest.h>

#include "encoding/json_writer.h"
#include "encoding/yaml_writer.h"

namespace tarvex::apis {
namespace {

std::string YAML(const Manifest& m) { return encoding::ToYAML(ManifestToYAMLNode(m)); }
std::string JSON(const Manifest& m) { return encoding::ToJSON(ManifestToJSONNode(m)); }

TEST(ManifestEncoding, EmptyRecordsFollowEachFormsOmissionRules) {
  Manifest m = FromProductList(config::ProductNames());
  EXPECT_EQ(YAML(m), R"(CogCenter: {}
PellCenter: {}
Quins: {}
FsDrovlings: {}
FerroHub: {}
FerroOps: {}
TallyService: {}
ScrivelLore: {}
Glimmora:
  sqlconnectionstring: ""
Tandrel: {}
Platform: {}
ProcessDelving:
  sqlconnectionstring: ""
QuilleryWeb: {}
TaskDelving: {}
TestWarden: {}
)");
  EXPECT_EQ(JSON(m), R"({
    "CogCenter": {},
    "PellCenter": {},
    "Quins": {
        "ExternalObjectStorage": null
    },
    "FsDrovlings": {},
    "FerroHub": {
        "SQLConnectionString": ""
    },
    "FerroOps": {
        "SQLConnectionString": ""
    },
    "TallyService": {
        "SQLConnectionString": ""
    },
    "ScrivelLore": {
        "EnableCjkOcr": false,
        "DotNetSQLConnectionString": "",
        "OdbcSQLConnectionString": "",
        "ExternalObjectStorage": null
    },
    "Glimmora": {
        "SQLConnectionString": ""
    },
    "Tandrel": {},
    "Platform": {
        "SQLConnectionStrings": {}
    },
    "ProcessDelving": {
        "SQLConnectionString": ""
    },
    "QuilleryWeb": {},
    "TaskDelving": {},
    "TestWarden": {}
}
)");
}

TEST(ManifestEncoding, AbsentProductsAreLeftOut) {
  Manifest m;
  EXPECT_TRUE(ManifestToYAMLNode(m).Entries().empty());
  EXPECT_TRUE(ManifestToJSONNode(m).Entries().empty());
  m = FromProductList({"pell_center"});
  EXPECT_EQ(YAML(m), "PellCenter: {}\n");
  EXPECT_EQ(JSON(m), "{\n    \"PellCenter\": {}\n}\n");
}

TEST(ManifestEncoding, FilledRecordsWriteTheirValues) {
  Manifest m = FromProductList({"cogcenter", "scrivellore", "tandrel", "platform"});
  m.CogCenter->SQLConnectionString = "jdbc:x";
  m.CogCenter->ExternalConfiguration.emplace();
  m.CogCenter->ExternalConfiguration->TandrelURL = "https://t/";
  m.CogCenter->ExternalConfiguration->PellCenterURLs = {"https://p"};
  m.CogCenter->ExternalObjectStorage.emplace().S3.emplace();
  m.CogCenter->ExternalObjectStorage->S3->Region = "";
  m.CogCenter->ExternalObjectStorage->S3->Port = 0;
  m.ScrivelLore->EnableCjkOcr = true;
  m.ScrivelLore->OdbcSQLConnectionString = "odbc";
  m.ScrivelLore->ExternalObjectStorage.emplace().Azure.emplace();
  m.ScrivelLore->ExternalObjectStorage->Azure->BucketName = "p-b";
  m.ScrivelLore->ExternalObjectStorage->Azure->UseManagedIdentity = true;
  m.Tandrel->EnableUpdateServer = true;
  m.Platform->PlatformConnectionStrings.Identity = "id";
  EXPECT_EQ(YAML(m), R"(CogCenter:
  SQLConnectionString: jdbc:x
  ExternalConfiguration:
    TandrelURL: https://t/
    PellCenterURL:
    - https://p
  ExternalObjectStorage:
    S3:
      Region: ""
      Port: 0
ScrivelLore:
  CjkOcr: true
  OdbcSQLConnectionString: odbc
  ExternalObjectStorage:
    Azure:
      BucketName: p-b
      UseManagedIdentity: true
Tandrel:
  EnableUpdateServer: true
Platform:
  SQLConnectionStrings:
    Identity: id
)");
  EXPECT_EQ(JSON(m), R"({
    "CogCenter": {
        "SQLConnectionString": "jdbc:x",
        "ExternalConfiguration": {
            "TandrelURL": "https://t/",
            "PellCenterURL": [
                "https://p"
            ]
        },
        "ExternalObjectStorage": {
            "S3": {
                "Region": "",
                "Port": 0
            }
        }
    },
    "ScrivelLore": {
        "EnableCjkOcr": true,
        "DotNetSQLConnectionString": "",
        "OdbcSQLConnectionString": "odbc",
        "ExternalObjectStorage": {
            "Azure": {
                "BucketName": "p-b",
                "UseManagedIdentity": true
            }
        }
    },
    "Tandrel": {
        "EnableUpdateServer": true
    },
    "Platform": {
        "SQLConnectionStrings": {
            "Identity": "id"
        }
    }
}
)");
}

}  // namespace
}  // namespace tarvex::apis
