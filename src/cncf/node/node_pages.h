#pragma once

// The node list of a cluster, page by page as a client of the API server
// should read a large list, without waiting a whole page for the next one.

#include <cstdint>
#include <vector>

#include "cncf/node/node_lister.h"
#include "kube/resource_client.h"
#include "util/error.h"

namespace tarvex::cncf::node {

// Every node, in the server's order, in pages of `limit`, each parsed as it
// arrives and kept as NodeInfo only. A page's continue token comes before
// its items, so the next page is asked for as soon as the token has arrived
// (at most four pages at once): the server prepares it while this one is
// still coming. An expired token lists everything again in one page.
util::Result<std::vector<NodeInfo>> ListNodePages(const kube::ResourceClient& nodes, int64_t limit = 500);

}  // namespace tarvex::cncf::node
