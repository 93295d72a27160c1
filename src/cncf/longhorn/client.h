#pragma once

#include <memory>

#include "cncf/longhorn/interface.h"
#include "cncf/longhorn/volume_lister.h"
#include "kube/client.h"

namespace tarvex::cncf::longhorn {

// Reports every Longhorn volume that is not healthy.
class Client : public Interface {
 public:
  explicit Client(std::shared_ptr<VolumeLister> longhorn_client)
      : longhorn_client_(std::move(longhorn_client)) {}
  health::Report Check() override;

 private:
  std::shared_ptr<VolumeLister> longhorn_client_;
};

// The Longhorn checker over its own connection made from `config`; fails
// with "cannot create longhorn client: %w".
util::Result<std::shared_ptr<Client>> NewForConfig(const kube::RestConfig& config);

}  // namespace tarvex::cncf::longhorn
