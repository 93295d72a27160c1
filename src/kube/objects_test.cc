#include "kube/objects.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <limits>

namespace tarvex::kube {
namespace {

namespace json = boost::json;

TEST(Base64, RoundTripsAndRejectsBadInput) {
  for (const std::string& s :
       std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
    auto back = Base64Decode(Base64Encode(s));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(Base64Encode("admin:s3cret"), "YWRtaW46czNjcmV0");
  EXPECT_FALSE(Base64Decode("a$==").ok());
  EXPECT_FALSE(Base64Decode("abc").ok());
  EXPECT_FALSE(Base64Decode("ab=c").ok());
  EXPECT_EQ(Base64Decode("!!").error().Message(), "illegal base64 data at input byte 0");
}

TEST(SecretData, DecodesDataOverStringData) {
  json::object secret =
      json::parse(R"({"data":{"a":"MQ==","b":"Mg=="},"stringData":{"b":"plain","c":"3"}})").as_object();
  auto data = SecretData(secret);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(*data, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}, {"c", "3"}}));

  json::object bad = json::parse(R"({"data":{"k":"@@@"}})").as_object();
  auto err = SecretData(bad);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error().Message(), "cannot decode secret key k: illegal base64 data at input byte 0");
}

TEST(Fields, ReadPathsConditionsAndLabels) {
  json::object node = json::parse(R"({"metadata":{"name":"n1","labels":{"b":"2","a":"1"}},
      "status":{"replicas":3,"conditions":[{"type":"MemoryPressure","status":"False"},
                                           {"type":"Ready","status":"True"}]}})")
                          .as_object();
  EXPECT_EQ(Name(node), "n1");
  EXPECT_EQ(IntField(node, {"status", "replicas"}), 3);
  EXPECT_EQ(IntField(node, {"status", "missing"}, -1), -1);
  EXPECT_EQ(StringField(node, {"status", "replicas"}), "");
  EXPECT_EQ(ConditionStatus(node, "Ready"), "True");
  EXPECT_EQ(ConditionStatus(node, "DiskPressure"), "");
  EXPECT_EQ(SelectorFromLabels(Labels(node)), "a=1,b=2");
}

// Counts from a server (a Velero status.errors) that no int64 holds give
// the fallback instead of a wrapped or undefined conversion.
TEST(IntField, NumbersOutsideInt64GiveTheFallback) {
  struct Case {
    const char* value;
    int64_t want;
  } cases[] = {
      {"3", 3},
      {"2.9", 2},
      {"9223372036854775807", 9223372036854775807},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"18446744073709551615", -7},
      {"1e300", -7},
      {"-1e300", -7},
      {"9.3e18", -7},
  };
  for (const Case& c : cases) {
    auto obj = boost::json::parse(std::string(R"({"status":{"errors":)") + c.value + "}}").as_object();
    EXPECT_EQ(IntField(obj, {"status", "errors"}, -7), c.want) << c.value;
  }
}

TEST(ObjectFromYAML, KeepsQuotedScalarsAsStrings) {
  auto obj = ObjectFromYAML(R"(
apiVersion: v1
kind: ConfigMap
metadata: {name: x}
data:
  quoted: "123"
  number: 123
  flag: true
  empty:
  list: [a, 1.5]
)");
  ASSERT_TRUE(obj.ok()) << obj.error().Message();
  const json::object& d = obj->at("data").as_object();
  EXPECT_TRUE(d.at("quoted").is_string());
  EXPECT_EQ(d.at("number"), json::value(123));
  EXPECT_EQ(d.at("flag"), json::value(true));
  EXPECT_TRUE(d.at("empty").is_null());
  EXPECT_EQ(d.at("list").as_array()[1], json::value(1.5));
  EXPECT_FALSE(ObjectFromYAML("- a\n- b\n").ok());
  EXPECT_FALSE(ObjectFromYAML("a: [").ok());
}

}  // namespace
}  // namespace tarvex::kube
