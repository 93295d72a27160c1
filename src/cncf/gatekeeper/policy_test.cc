#include "cncf/gatekeeper/policy.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "cncf/gatekeeper/client.h"

namespace tarvex::cncf::gatekeeper {
namespace {

TEST(PolicyTest, TemplateDeclaresTheLabelKindAndItsAdmissionTarget) {
  YAML::Node t = YAML::Load(kConstraintTemplateYAML);
  EXPECT_EQ(t["apiVersion"].as<std::string>(), "templates.gatekeeper.sh/v1beta1");
  EXPECT_EQ(t["kind"].as<std::string>(), "ConstraintTemplate");
  EXPECT_EQ(t["metadata"]["name"].as<std::string>(), kTemplateName);
  EXPECT_EQ(t["spec"]["crd"]["spec"]["names"]["kind"].as<std::string>(), "gklabeltest");
  ASSERT_EQ(t["spec"]["targets"].size(), 1u);
  EXPECT_EQ(t["spec"]["targets"][0]["target"].as<std::string>(), "admission.k8s.gatekeeper.sh");
  // The constraint kind is the template's name, as Gatekeeper requires.
  EXPECT_EQ(kConstraintResource.Resource, t["spec"]["crd"]["spec"]["names"]["kind"].as<std::string>());
}

TEST(PolicyTest, RegoReportsTheMissingRequiredLabels) {
  YAML::Node t = YAML::Load(kConstraintTemplateYAML);
  std::string rego = t["spec"]["targets"][0]["rego"].as<std::string>();
  EXPECT_TRUE(rego.starts_with("package gklabeltest\n")) << rego;
  for (const char* part : {"violation[{\"msg\": msg, \"details\": {\"missing_labels\": missing}}]",
                           "input.review.object.metadata.labels[label]", "input.parameters.labels[_]",
                           "missing := required - provided", "count(missing) > 0",
                           "sprintf(\"you must provide labels: %v\", [missing])"}) {
    EXPECT_NE(rego.find(part), std::string::npos) << part;
  }
  // What is sent is the document as the program decodes it: the same text.
  auto decoded = createUnstructured(kConstraintTemplateYAML);
  ASSERT_TRUE(decoded.ok()) << decoded.error().Message();
  EXPECT_EQ(decoded->at("spec").at("targets").at(0).at("rego"), rego.c_str());
}

TEST(PolicyTest, ConstraintRequiresTheGatekeeperLabelInTheTestNamespace) {
  YAML::Node c = YAML::Load(kConstraintYAML);
  EXPECT_EQ(c["apiVersion"].as<std::string>(), "constraints.gatekeeper.sh/v1beta1");
  EXPECT_EQ(c["kind"].as<std::string>(), "gklabeltest");
  EXPECT_EQ(c["metadata"]["name"].as<std::string>(), kConstraintName);
  ASSERT_EQ(c["spec"]["match"]["namespaces"].size(), 1u);
  EXPECT_EQ(c["spec"]["match"]["namespaces"][0].as<std::string>(), kTestNamespace);
  ASSERT_EQ(c["spec"]["parameters"]["labels"].size(), 1u);
  EXPECT_EQ(c["spec"]["parameters"]["labels"][0].as<std::string>(), "gatekeeper");
}

}  // namespace
}  // namespace tarvex::cncf::gatekeeper
