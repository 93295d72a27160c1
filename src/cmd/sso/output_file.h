#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// write(2) or a stand-in that fails as a full disk would.
using writeFunc = std::function<ssize_t(int fd, const void* data, size_t size)>;

struct outputFile;

// Files written completely beside their destinations and not yet moved into
// them. Moving happens for all at once in commit, so that a failure on any
// file leaves every destination as it was (Dex and Argo CD never end up with
// different client secrets); whatever is not committed is removed.
class pendingFiles {
 public:
  explicit pendingFiles(writeFunc write = nullptr);
  ~pendingFiles();
  pendingFiles(const pendingFiles&) = delete;
  pendingFiles& operator=(const pendingFiles&) = delete;

  // Renames every staged file over its destination (a symlink or device in
  // the way is replaced, never followed), in the order staged. When one
  // cannot be replaced (a file mounted there, an immutable one), those
  // already renamed get their earlier contents back (kept as hard links
  // while committing; a destination that cannot be linked is not restored)
  // and *failed names the destination that could not be replaced.
  util::Status commit(std::string* failed);

 private:
  friend struct outputFile;
  struct staged {
    std::string temp;  // the complete temporary file
    std::string full;  // its destination
  };
  writeFunc write_;
  std::vector<staged> files_;
};

struct outputFile {
  std::shared_ptr<const byter> content;
  std::string name;  // the file name
  std::string path;  // the directory

  // Gets the contents, creates the directory and writes them to a new
  // owner-only (0600) temporary file in it, synced to disk, for `pending`
  // to rename into place. A directory in the way fails here already.
  util::Status stage(pendingFiles& pending) const;

  // Writes this file alone: stage and commit.
  util::Status marshalWrite() const;
};

}  // namespace tarvex::cmd::sso
