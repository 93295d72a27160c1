#pragma once

#include <memory>
#include <string>

#include "cmd/sso/argocd_oidc.h"
#include "cmd/sso/kustomization.h"
#include "dex/config.h"
#include "encoding/node.h"
#include "util/error.h"

namespace tarvex::cmd::sso {

// The contents of one file to write.
class byter {
 public:
  virtual ~byter() = default;
  virtual util::Result<std::string> bytes() const = 0;
};

// A Dex server configuration, written as YAML.
struct dexConfig : byter {
  explicit dexConfig(dex::Config c) : config(std::move(c)) {}
  util::Result<std::string> bytes() const override;
  dex::Config config;
};

// A kustomization, written as YAML.
struct kustomization : byter {
  explicit kustomization(Kustomization k) : record(std::move(k)) {}
  util::Result<std::string> bytes() const override;
  Kustomization record;
};

// Argo CD's OIDC settings, written as YAML.
struct argocdOIDC : byter {
  explicit argocdOIDC(OIDCConfig c) : config(std::move(c)) {}
  util::Result<std::string> bytes() const override;
  OIDCConfig config;
};

// An RBAC policy, written as it was read.
struct argocdRBAC : byter {
  explicit argocdRBAC(std::string contents) : fileContents(std::move(contents)) {}
  util::Result<std::string> bytes() const override { return fileContents; }
  std::string fileContents;
};

// A record as YAML with the keys of every mapping sorted by byte order,
// block sequences, "" for empty texts and null for absent lists. A failure
// gives "failed to marshal yaml struct: %w".
util::Result<std::string> marshal(const encoding::Node& record);

// Creates directory with its missing parents (0777 before the umask); an
// existing directory is fine. A failure gives "failed to create path %s: %w".
util::Status ensurePath(const std::string& directory);

struct outputFile {
  std::shared_ptr<const byter> content;
  std::string name;  // the file name
  std::string path;  // the directory

  // Gets the contents, creates the directory and writes the file with
  // owner-only permission (0600), truncating a file that exists and
  // narrowing its mode to 0600 before writing.
  util::Status marshalWrite() const;
};

}  // namespace tarvex::cmd::sso
