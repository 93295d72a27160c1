#include "cmd/sso/connector_file.h"

#include "encoding/yaml_reader.h"
#include "util/read_file.h"

namespace tarvex::cmd::sso {

util::Result<dex::Connector> connectorFromFile(const std::string& path) {
  auto data = util::ReadFile(path);
  if (!data.ok()) return util::Wrapf(data.error(), "failed to read from file {}: {}", path);
  auto doc = encoding::ParseYAML(*data);
  if (!doc.ok()) return util::Wrapf(doc.error(), "could not unmarshall the connector file: {}");
  auto connector = dex::ReadConnector(*doc);
  if (!connector.ok()) return util::Wrapf(connector.error(), "could not unmarshall the connector file: {}");
  return connector;
}

}  // namespace tarvex::cmd::sso
