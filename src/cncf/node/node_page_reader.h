#pragma once

// Reads one page of the node list as it arrives, keeping of each node only
// what the checker needs (its name and Ready condition) and of the page its
// continue token: ten thousand nodes are megabytes of JSON of which a few
// short strings per node are kept.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cncf/node/node_lister.h"
#include "util/error.h"

namespace tarvex::cncf::node {

class nodePageReader {
 public:
  // The page's nodes are appended to *nodes, in the server's order.
  explicit nodePageReader(std::vector<NodeInfo>* nodes);
  ~nodePageReader();
  nodePageReader(const nodePageReader&) = delete;
  nodePageReader& operator=(const nodePageReader&) = delete;

  // False when the text is no JSON list (Finish says why).
  bool Feed(std::string_view piece);
  // Whether the page's continue token has been read: the list's metadata
  // comes before its items, so a caller may ask for the next page while
  // this one is still arriving.
  bool TokenKnown() const;
  // The continue token, once TokenKnown (empty on the last page).
  const std::string& Token() const;
  // After the last piece: the page's continue token (empty on the last
  // page), or why the page could not be read.
  util::Result<std::string> Finish();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvex::cncf::node
