#pragma once

// A real Docker registry (Debian's docker-registry) for tests: started on a
// free loopback port with deletion enabled and a temporary storage
// directory, in one of three authentication set-ups, plus what a test needs
// to push images into it through the registry API itself.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "registry/token_service.h"
#include "support/cert_gen.h"
#include "support/run_binary.h"
#include "util/error.h"

namespace tarvex::testing {

enum class RegistryAuth {
  BasicPlainHTTP,  // htpasswd, plain HTTP on 127.0.0.1
  BasicHTTPS,      // htpasswd, HTTPS with a certificate of a test CA
  Token,           // HTTPS, Bearer tokens from a TokenService over HTTPS
};

struct RegistryOptions {
  RegistryAuth auth = RegistryAuth::BasicPlainHTTP;
  // The registry's catalog page size; small values make it page.
  int catalog_max_entries = 1000;
  std::string username = "operator";
  std::string password = "s3cret-Pa55";
};

// A pushed image: the digest of its manifest.
struct PushedImage {
  std::string digest;
  std::string media_type;
};

class DockerRegistry {
 public:
  explicit DockerRegistry(RegistryOptions options = {});
  ~DockerRegistry();
  DockerRegistry(const DockerRegistry&) = delete;
  DockerRegistry& operator=(const DockerRegistry&) = delete;

  util::Status Start();
  void Stop();

  // "127.0.0.1:PORT", the address as the client is given it.
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  // The test CA that signed the registry's (and token service's) certificate.
  const std::string& CAPEM() const { return ca_.cert_pem; }
  const RegistryOptions& Options() const { return options_; }
  TokenService* Tokens() { return tokens_.get(); }
  const std::string& StorageDir() const;

  // Pushes an image (a config and one layer blob, then a Docker schema 2
  // manifest) under tag; seed makes its content, and so its digest, unique.
  util::Result<PushedImage> PushImage(const std::string& repo, const std::string& tag,
                                      const std::string& seed, bool oci = false);
  // Uploads one blob into repo and no manifest, as an interrupted push
  // leaves it: the catalog then lists repo, but it has no tags.
  util::Result<std::string> PushBlobOnly(const std::string& repo, const std::string& content);
  // Puts an existing manifest under another tag.
  util::Status TagManifest(const std::string& repo, const std::string& digest, const std::string& tag);
  // Pushes two OCI image manifests and an OCI image index over them under
  // tag; the parts are tagged part_tag_prefix + "amd64" and + "arm64".
  util::Result<PushedImage> PushIndex(const std::string& repo, const std::string& tag,
                                      const std::string& seed,
                                      const std::string& part_tag_prefix = "index-part-");
  // Pushes an index over manifests already in repo under tag: an OCI image
  // index, or with docker_list a Docker manifest list.
  util::Result<PushedImage> PushIndexOf(const std::string& repo, const std::string& tag,
                                        const std::vector<PushedImage>& manifests, bool docker_list = false);
  // Whether repo holds the manifest of reference (a tag or a digest).
  util::Result<bool> HasManifest(const std::string& repo, const std::string& reference);
  // The tags of repo as the registry lists them (sorted).
  util::Result<std::vector<std::string>> Tags(const std::string& repo);

 private:
  struct Impl;
  // Runs the registry with that configuration until it accepts connections.
  util::Status Spawn(const std::string& config_path);
  util::Result<std::string> authorization(const std::string& repo);
  util::Status pushBlob(const std::string& repo, const std::string& content, std::string* digest);
  util::Result<PushedImage> putManifest(const std::string& repo, const std::string& reference,
                                        const std::string& media_type, const std::string& body);

  RegistryOptions options_;
  std::unique_ptr<TempDir> dir_;
  CertKeyPair ca_;
  std::unique_ptr<TokenService> tokens_;
  std::unique_ptr<Impl> impl_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// "sha256:<hex>" of data.
std::string Sha256Digest(const std::string& data);

// A free TCP port on 127.0.0.1 (bound and released).
int FreeLoopbackPort();

}  // namespace tarvex::testing
