/*
 * Checks the patch functions and the YAML reader by parsing small texts, applying one function and
 * comparing the whole result with the JSON expected. Patches change their target in place, so a
 * test may run several against one document. JSON objects compare equal whatever their key order,
 * while the order of array elements counts.
 */
#include "kubeserver/merge.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace tarvex::kubeserver {
namespace {

namespace json = boost::json;

// The last two rows pin a change of kind: an object patch replaces a string or an array outright,
// since only objects merge. In the row before them, the null for "c", a key the target lacks, must
// leave no trace.
TEST(MergeTest, MergePatchFollowsRfc7386) {
  struct Case {
    const char* target;
    const char* patch;
    const char* want;
  } cases[] = {
      {R"({"a":"b"})", R"({"a":"c"})", R"({"a":"c"})"},
      {R"({"a":"b"})", R"({"b":"c"})", R"({"a":"b","b":"c"})"},
      {R"({"a":"b"})", R"({"a":null})", R"({})"},
      {R"({"a":["b"]})", R"({"a":["c","d"]})", R"({"a":["c","d"]})"},
      {R"({"a":{"b":"c"}})", R"({"a":{"b":"d","c":null}})", R"({"a":{"b":"d"}})"},
      {R"({"a":"x"})", R"({"a":{"b":"c"}})", R"({"a":{"b":"c"}})"},
      {R"(["a"])", R"({"a":"b"})", R"({"a":"b"})"},
  };
  for (const auto& c : cases) {
    json::value target = json::parse(c.target);
    MergePatch(target, json::parse(c.patch));
    EXPECT_EQ(target, json::parse(c.want))
        << c.target << " + " << c.patch << " = " << json::serialize(target);
  }
}

TEST(MergeTest, StrategicMergeMergesNamedListElementsAndDropsDirectives) {
  json::value target = json::parse(R"({"spec":{"containers":[
      {"name":"a","image":"a:1","ports":[{"containerPort":80,"name":"http"}]},
      {"name":"b","image":"b:1"}],
    "args":["x","y"],"finalizers":["f1","f2"]}})");
  // Container a takes the new image and keeps its ports, b goes and c is appended. $retainKeys
  // names only containers, yet args and finalizers stay in the expected result: the directive is
  // dropped, not carried out.
  StrategicMergePatch(target, json::parse(R"({"spec":{
      "$setElementOrder/containers":[{"name":"a"},{"name":"b"},{"name":"c"}],
      "containers":[{"name":"a","image":"a:2"},{"name":"b","$patch":"delete"},{"name":"c","image":"c:1"}],
      "args":["z"],"$deleteFromPrimitiveList/finalizers":["f1"],"$retainKeys":["containers"]}})"));
  EXPECT_EQ(target, json::parse(R"({"spec":{"containers":[
      {"name":"a","image":"a:2","ports":[{"containerPort":80,"name":"http"}]},
      {"name":"c","image":"c:1"}],
    "args":["z"],"finalizers":["f2"]}})"))
      << json::serialize(target);

  json::value replaced = json::parse(R"({"data":{"a":"1","b":"2"}})");
  StrategicMergePatch(replaced, json::parse(R"({"data":{"$patch":"replace","c":"3"},"x":null})"));
  EXPECT_EQ(replaced, json::parse(R"({"data":{"c":"3"}})"));
}

TEST(MergeTest, JsonPatchAppliesOperationsAndStopsAtTheFirstFailure) {
  json::value doc = json::parse(R"({"spec":{"list":[1,2],"x":"y"},"a~b":1})");
  // The "-" index appends, giving [1,2,3]; index 0 then inserts rather than overwrites, giving
  // [0,1,2,3]. In a path ~0 stands for a literal ~, so /a~0b means the key "a~b".
  auto st = JsonPatch(doc, json::parse(R"([
    {"op":"add","path":"/spec/list/-","value":3},
    {"op":"add","path":"/spec/list/0","value":0},
    {"op":"remove","path":"/spec/x"},
    {"op":"replace","path":"/a~0b","value":2},
    {"op":"copy","from":"/spec/list","path":"/copy"},
    {"op":"move","from":"/copy","path":"/moved"},
    {"op":"test","path":"/a~0b","value":2}
  ])"));
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(doc, json::parse(R"({"spec":{"list":[0,1,2,3]},"a~b":2,"moved":[0,1,2,3]})"));
  EXPECT_FALSE(JsonPatch(doc, json::parse(R"([{"op":"replace","path":"/nope","value":1}])")).ok());
  EXPECT_FALSE(JsonPatch(doc, json::parse(R"([{"op":"test","path":"/a~0b","value":3}])")).ok());
  // The operations must come as an array; a lone operation object is an error.
  EXPECT_FALSE(JsonPatch(doc, json::parse(R"({"op":"add"})")).ok());
}

TEST(MergeTest, YamlScalarsBecomeTypedJson) {
  // Quotes decide the type: a plain 1 becomes a number, a quoted one stays a string, also for
  // true.
  auto v = YamlToJson("a: 1\nb: \"1\"\nc: true\nd: 'true'\ne: ~\nf: 1.5\ng: text\nh: [x, 2]\n");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v,
            json::parse(R"({"a":1,"b":"1","c":true,"d":"true","e":null,"f":1.5,"g":"text","h":["x",2]})"));
  EXPECT_FALSE(YamlToJson("a: [unclosed").ok());
}

}  // namespace
}  // namespace tarvex::kubeserver
