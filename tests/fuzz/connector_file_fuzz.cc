// The Dex connector file of sso generate-overlays: YAML (or JSON) read into a
// connector record. The document tree it reads must also survive the YAML
// writer: what ToYAML prints reads back to the same tree.

#include "dex/connector.h"
#include "encoding/json_writer.h"
#include "encoding/yaml_reader.h"
#include "encoding/yaml_writer.h"
#include "fuzz/driver.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"type: ldap\n",
          "config:\n",
          "  host: ",
          "  bindPW: ",
          "  userSearch:\n",
          "    baseDN: ",
          "  groupSearch:\n",
          "    userMatchers:\n",
          "    - userAttr: ",
          "type: github\n",
          "  orgs:\n",
          "  - name: ",
          "id: ",
          "name: ",
          "  rootCAData: ",
          "  insecureNoSSL: ",
          "&c ",
          "*c"};
}

void FuzzOne(std::string_view input) {
  auto doc = encoding::ParseYAML(input);
  if (!doc.ok()) return;
  (void)dex::ReadConnector(*doc);
  std::string printed = encoding::ToYAML(*doc);
  auto back = encoding::ParseYAML(printed);
  if (!back.ok())
    Fail("the YAML writer printed what the reader refuses: " + back.error().Message() + "\n" + printed);
  // Compared as JSON text, where NaN compares equal to itself.
  if (encoding::ToJSON(*back) != encoding::ToJSON(*doc))
    Fail("the YAML writer changed the tree:\n" + printed);
}

}  // namespace tarvex::fuzz
