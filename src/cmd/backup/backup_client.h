#pragma once

#include <memory>
#include <string>

#include "backup/interface.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

// The factory's backup client, asked for the namespace ns when ns is not
// empty (the client keeps "velero" otherwise); fails with "cannot get
// backup client: %w".
util::Result<std::shared_ptr<tarvex::backup::Interface>> getBackupClient(factory::Factory& f,
                                                                         const std::string& ns);

// The factory's Kubernetes connection; fails with "could not get kube client: %w".
util::Result<std::shared_ptr<kube::Interface>> getKubeClient(factory::Factory& f);

}  // namespace tarvex::cmd::backup
