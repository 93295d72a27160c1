#include "cmd/sso/connector_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cmd/sso/os_error.h"
#include "encoding/yaml_reader.h"

namespace tarvex::cmd::sso {

util::Result<std::string> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OSError("open", path, errno);
  std::string data;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return OSError("read", path, err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

util::Result<dex::Connector> connectorFromFile(const std::string& path) {
  auto data = readFile(path);
  if (!data.ok()) return util::Wrapf(data.error(), "failed to read from file {}: {}", path);
  auto doc = encoding::ParseYAML(*data);
  if (!doc.ok()) return util::Wrapf(doc.error(), "could not unmarshall the connector file: {}");
  auto connector = dex::ReadConnector(*doc);
  if (!connector.ok()) return util::Wrapf(connector.error(), "could not unmarshall the connector file: {}");
  return connector;
}

}  // namespace tarvex::cmd::sso
