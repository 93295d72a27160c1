#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/sso/output_file.h"
#include "cmd/sso/rand_secret.h"
#include "cmd/util/iostreams.h"
#include "dex/connector.h"
#include "factory/factory.h"

namespace tarvex::cmd::sso {

struct overlaysOptions {
  cmd::IOStreams streams;
  factory::Factory& factory;
  std::shared_ptr<RandomSource> random;

  std::string argocdBase{};
  std::string argocdURL{};
  std::string argocdRBAC{};  // path of the RBAC file, empty for none
  std::string connectorFile{};
  std::string dexBase{};
  std::string dexURL{};
  bool dexUseHTTPS = false;
  std::string kustomizeRoot{};

  // Both URL flags hold http or https URLs with a host.
  util::Status Validate() const;
  // Reads the connector (and RBAC) file, makes the client secret, then
  // writes the Dex and Argo CD overlays under kustomizeRoot.
  util::Status Run() const;

  // The Dex configuration: issuer, Kubernetes storage, the listener, the
  // connector and Argo CD as a static client with the given secret.
  sso::dexConfig dexConfig(const std::string& secret, const dex::Connector& connector) const;
};

// random: where the client secret's bytes come from; the operating system's
// secure source when null.
std::unique_ptr<cli::Command> NewGenOverlaysCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                    GlobalOptions& g,
                                                    std::shared_ptr<RandomSource> random = nullptr);

}  // namespace tarvex::cmd::sso
