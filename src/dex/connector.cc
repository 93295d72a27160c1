#include "dex/connector.h"

#include <algorithm>
#include <cctype>

#include "encoding/json_reader.h"
#include "util/go_quote.h"
#include "util/strings.h"

namespace tarvex::dex {
using encoding::KindName;
using encoding::Node;
using util::EqualFold;

util::Result<Connector> ReadConnector(const Node& doc) {
  std::string fields[3];  // type, name, id
  static constexpr std::string_view kKeys[3] = {"type", "name", "id"};
  const Node* config = nullptr;
  if (!doc.IsNull()) {
    if (doc.kind() != Node::Kind::Mapping) {
      return util::Errorf("parse connector: cannot unmarshal {} into a connector record",
                          KindName(doc.kind()));
    }
    for (const auto& [key, value] : doc.Entries()) {
      // An exact key wins over one that differs in case only.
      auto match = [&](std::string_view want) {
        return key == want || (EqualFold(key, want) && doc.Find(std::string(want)) == nullptr);
      };
      if (match("config")) {
        config = &value;
        continue;
      }
      for (int i = 0; i < 3; ++i) {
        if (!match(kKeys[i])) continue;
        if (value.IsNull()) break;
        if (value.kind() != Node::Kind::String) {
          return util::Errorf("parse connector: cannot unmarshal {} into field {} of type string",
                              KindName(value.kind()), kKeys[i]);
        }
        fields[i] = value.AsString();
      }
    }
  }
  const ConnectorSchema* schema = FindConnectorSchema(fields[0]);
  if (schema == nullptr) return util::Errorf("unknown connector type {}", util::GoQuote(fields[0]));
  ConnectorConfig record(*schema);
  if (config != nullptr) {
    auto status = record.Decode(*config);
    if (!status.ok()) return util::Wrapf(status.error(), "parse connector config: {}");
  }
  return Connector{fields[0], fields[1], fields[2], std::move(record)};
}

util::Result<Connector> ReadConnectorJSON(std::string_view json) {
  auto doc = encoding::ParseJSON(json);
  if (!doc.ok()) return util::Wrapf(doc.error(), "parse connector: {}");
  return ReadConnector(*doc);
}

Node ToNode(const Connector& connector) {
  Node n = Node::Mapping();
  n.Set("type", Node::String(connector.Type));
  n.Set("name", Node::String(connector.Name));
  n.Set("id", Node::String(connector.ID));
  n.Set("config", connector.Config.Values());
  return n;
}

}  // namespace tarvex::dex
