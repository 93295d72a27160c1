#include "cncf/node/node_pages.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "cncf/node/node_page_reader.h"
#include "kube/api_error.h"

namespace tarvex::cncf::node {
namespace {

constexpr size_t kPagesInFlight = 4;

// One page's request, on a thread of its own.
struct Page {
  std::vector<NodeInfo> nodes;
  nodePageReader reader{&nodes};
  // Under the lister's mutex once the thread runs.
  bool tokenKnown = false;
  std::string token;
  bool ended = false;
  util::Status status;
  std::jthread thread;  // last: joined before the rest goes
};

class PageLister {
 public:
  PageLister(const kube::ResourceClient& nodes, int64_t limit) : nodes_(nodes) { options_.Limit = limit; }

  util::Result<std::vector<NodeInfo>> Run() {
    Start("");
    for (;;) {
      Page* newest = pages_.back().get();
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [&] { return newest->tokenKnown || newest->ended; });
      if (!newest->tokenKnown || newest->token.empty()) break;  // failed, or the last page
      cv_.wait(lock, [&] { return Running() < kPagesInFlight; });
      std::string token = newest->token;
      lock.unlock();
      Start(std::move(token));
    }
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [&] { return Running() == 0; });
    }
    // The first failure in page order decides; a continue token the server
    // let expire means starting again.
    for (size_t i = 0; i < pages_.size(); ++i) {
      const util::Status& st = pages_[i]->status;
      if (st.ok()) continue;
      if (i > 0 && kube::IsGone(st.error())) return Everything();
      return st.error();
    }
    std::vector<NodeInfo> all = std::move(pages_.front()->nodes);
    for (size_t i = 1; i < pages_.size(); ++i) {
      for (auto& n : pages_[i]->nodes) all.push_back(std::move(n));
    }
    return all;
  }

 private:
  size_t Running() const {
    size_t n = 0;
    for (const auto& p : pages_) n += p->ended ? 0 : 1;
    return n;
  }

  void Start(std::string token) {
    auto page = std::make_unique<Page>();
    Page* p = page.get();
    {
      std::lock_guard<std::mutex> lock(mu_);
      pages_.push_back(std::move(page));
    }
    auto run = [this, p, token = std::move(token)] {
      bool told = false;
      util::Status st = nodes_.ListPageStream(options_, token, [&](std::string_view piece) {
        bool ok = p->reader.Feed(piece);
        if (!told && p->reader.TokenKnown()) {
          told = true;
          std::lock_guard<std::mutex> lock(mu_);
          p->token = p->reader.Token();
          p->tokenKnown = true;
          cv_.notify_all();
        }
        return ok;
      });
      // A body the reader refused ended the request early; Finish says why.
      util::Result<std::string> read = p->reader.Finish();
      std::lock_guard<std::mutex> lock(mu_);
      if (!st.ok()) {
        p->status = st;
        p->tokenKnown = false;
      } else if (!read.ok()) {
        p->status = read.error();
        p->tokenKnown = false;
      } else if (!told) {
        p->token = std::move(*read);
        p->tokenKnown = true;
      }
      p->ended = true;
      cv_.notify_all();
    };
    try {
      p->thread = std::jthread(run);
    } catch (const std::system_error&) {
      run();  // no thread to be had: this page is read here
    }
  }

  // All nodes in one request, as kubectl's pager does after an expired token.
  util::Result<std::vector<NodeInfo>> Everything() {
    std::vector<NodeInfo> all;
    nodePageReader reader(&all);
    kube::ListOptions one;
    one.Limit = 0;
    TARVEX_RETURN_IF_ERROR(
        nodes_.ListPageStream(one, "", [&reader](std::string_view piece) { return reader.Feed(piece); }));
    TARVEX_RETURN_IF_ERROR(reader.Finish());
    return all;
  }

  const kube::ResourceClient& nodes_;
  kube::ListOptions options_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<Page>> pages_;  // last: its threads end first
};

}  // namespace

util::Result<std::vector<NodeInfo>> ListNodePages(const kube::ResourceClient& nodes, int64_t limit) {
  return PageLister(nodes, limit).Run();
}

}  // namespace tarvex::cncf::node
