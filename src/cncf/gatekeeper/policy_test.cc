#include "cncf/gatekeeper/policy.h"

#include <gtest/gtest.h>

#include "cncf/gatekeeper/client.h"
#include "encoding/yaml_reader.h"

namespace tarvex::cncf::gatekeeper {
namespace {

using encoding::Node;

Node Load(std::string_view yaml) {
  auto doc = encoding::ParseYAML(yaml);
  EXPECT_TRUE(doc.ok()) << doc.error().Message();
  return doc.ok() ? *doc : Node();
}

// The node under a path of keys and item positions; null when absent.
struct Path {
  const Node* node;
  Path operator[](const char* key) const {
    static const Node kNone;
    const Node* found = node->kind() == Node::Kind::Mapping ? node->Find(key) : nullptr;
    return {found != nullptr ? found : &kNone};
  }
  Path operator[](int i) const {
    static const Node kNone;
    return {node->kind() == Node::Kind::Sequence && static_cast<size_t>(i) < node->Items().size()
                ? &node->Items()[i]
                : &kNone};
  }
  size_t size() const { return node->Items().size(); }
  std::string text() const { return node->kind() == Node::Kind::String ? node->AsString() : "<not a text>"; }
};

TEST(PolicyTest, TemplateDeclaresTheLabelKindAndItsAdmissionTarget) {
  Node doc = Load(kConstraintTemplateYAML);
  Path t{&doc};
  EXPECT_EQ(t["apiVersion"].text(), "templates.gatekeeper.sh/v1beta1");
  EXPECT_EQ(t["kind"].text(), "ConstraintTemplate");
  EXPECT_EQ(t["metadata"]["name"].text(), kTemplateName);
  EXPECT_EQ(t["spec"]["crd"]["spec"]["names"]["kind"].text(), "gklabeltest");
  ASSERT_EQ(t["spec"]["targets"].size(), 1u);
  EXPECT_EQ(t["spec"]["targets"][0]["target"].text(), "admission.k8s.gatekeeper.sh");
  // The constraint kind is the template's name, as Gatekeeper requires.
  EXPECT_EQ(kConstraintResource.Resource, t["spec"]["crd"]["spec"]["names"]["kind"].text());
}

TEST(PolicyTest, RegoReportsTheMissingRequiredLabels) {
  Node doc = Load(kConstraintTemplateYAML);
  Path t{&doc};
  std::string rego = t["spec"]["targets"][0]["rego"].text();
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
  Node doc = Load(kConstraintYAML);
  Path c{&doc};
  EXPECT_EQ(c["apiVersion"].text(), "constraints.gatekeeper.sh/v1beta1");
  EXPECT_EQ(c["kind"].text(), "gklabeltest");
  EXPECT_EQ(c["metadata"]["name"].text(), kConstraintName);
  ASSERT_EQ(c["spec"]["match"]["namespaces"].size(), 1u);
  EXPECT_EQ(c["spec"]["match"]["namespaces"][0].text(), kTestNamespace);
  ASSERT_EQ(c["spec"]["parameters"]["labels"].size(), 1u);
  EXPECT_EQ(c["spec"]["parameters"]["labels"][0].text(), "gatekeeper");
}

}  // namespace
}  // namespace tarvex::cncf::gatekeeper
