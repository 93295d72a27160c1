#include "cncf/registry/image_manifest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/run_binary.h"

namespace tarvex::cncf::registry {
namespace {

using Entries = std::vector<std::string>;

TEST(UnmarshallUnstructuredTest, GroupsOfReferences) {
  struct Case {
    const char* body;
    std::optional<Entries> entries;  // nullopt: an error
    std::string error;
  } cases[] = {
      {R"({"core":["x"],"ondemand":5})", Entries{"x"}, ""},
      {R"({"core":["a:1","b:2"],"extra":["c:3"]})", Entries{"a:1", "b:2", "c:3"}, ""},
      {R"({"core":["a:1", 2, null, {"x":1}, "a:1"]})", Entries{"a:1", "a:1"}, ""},
      {R"({"ondemand":{"anything":"goes"},"core":[]})", Entries{}, ""},
      {R"({})", Entries{}, ""},
      {R"({"core":"a:1"})", std::nullopt, "expected type list: \"core\""},
      {R"({"core":["a"],"later":null})", std::nullopt, "expected type list: \"later\""},
      {R"(["a:1"])", std::nullopt,
       "could not unmarshall body: json: cannot unmarshal array into Go value of type map[string]interface "
       "{}"},
  };
  for (const Case& c : cases) {
    auto r = unmarshallUnstructured(c.body);
    if (c.entries) {
      ASSERT_TRUE(r.ok()) << c.body << ": " << r.error().Message();
      EXPECT_EQ(*r, *c.entries) << c.body;
    } else {
      ASSERT_FALSE(r.ok()) << c.body;
      EXPECT_EQ(r.error().Message(), c.error);
    }
  }
  auto broken = unmarshallUnstructured("{\"core\": [");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().Message().rfind("could not unmarshall body: ", 0), 0u) << broken.error().Message();
}

TEST(LoadManifestTest, AddsLatestAndNamesTheFileInErrors) {
  tarvex::testing::TempDir dir;
  std::string path = dir.Write("images.json", R"({"core":["app","web:2.0"],"ondemand":5})");
  auto loaded = LoadManifest(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
  EXPECT_EQ(*loaded, (Entries{"app:latest", "web:2.0"}));

  std::string missing = dir.path() + "/missing.json";
  std::string array = dir.Write("array.json", "[]");
  std::string big = dir.path() + "/big.json";
  ASSERT_EQ(truncate(dir.Write("big.json", "{").c_str(), (64 << 20) + 1), 0);
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {missing,
       "did not find manifest path " + missing + ": stat " + missing + ": no such file or directory"},
      {dir.path(), "path needs to be a file, cannot load manifest from directory " + dir.path()},
      {array, "could not load manifest at " + array +
                  ":could not unmarshall body: json: cannot unmarshal array into Go value of type "
                  "map[string]interface {}"},
      {big, "unable to read file " + big + ": read " + big + ": file is larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    auto r = LoadManifest(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().Message(), c.error);
  }
}

}  // namespace
}  // namespace tarvex::cncf::registry
