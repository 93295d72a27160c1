#include "kubeserver/protobuf_body.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "kubeserver/api_status.h"

namespace tarvex::kubeserver {
namespace {

namespace json = boost::json;

// What kubectl 1.32 sent for `kubectl create secret generic s
// --from-literal=k=v --from-literal=pw=secret -n default`.
const std::string kSecret(
    "k8s\0\x0a\x0c\x0a\x02v1\x12\x06Secret\x12\x32\x0a\x18\x0a\x01s\x12\x00\x1a\x07"
    "default\x22\x00\x2a\x00\x32\x00\x38\x00\x42\x00\x12\x06\x0a\x01k\x12\x01v\x12\x0c\x0a\x02pw\x12\x06"
    "secret\x1a\x00\x1a\x00\x22\x00",
    0x4a);

TEST(ProtobufBodyTest, ReadsWhatKubectlSendsAndLeavesEmptyFieldsOut) {
  auto object = DecodeProtobufBody(kSecret);
  ASSERT_TRUE(object.ok()) << object.error().Message();
  EXPECT_EQ(*object, json::parse(R"({"apiVersion":"v1","kind":"Secret",
      "metadata":{"name":"s","namespace":"default"},"data":{"k":"dg==","pw":"c2VjcmV0"}})"));
}

TEST(ProtobufBodyTest, RefusesMalformedBodiesAndUnreadKinds) {
  struct Case {
    std::string body;
    int code;
  };
  std::string deployment = kSecret;
  deployment.replace(deployment.find("v1\x12\x06Secret"), 10,
                     std::string("v1\x12\x06"
                                 "Deploy",
                                 10));
  const Case cases[] = {
      {kSecret.substr(0, kSecret.size() - 7), 400},           // cut inside a field
      {"{\"kind\":\"Secret\"}", 400},                         // not the envelope
      {kSecret.substr(0, 4) + std::string(11, '\xff'), 400},  // a number without end
      {deployment, 415},
  };
  for (const auto& c : cases) {
    auto object = DecodeProtobufBody(c.body);
    ASSERT_FALSE(object.ok());
    EXPECT_EQ(StatusOf(object.error()).code, c.code) << object.error().Message();
  }
}

}  // namespace
}  // namespace tarvex::kubeserver
