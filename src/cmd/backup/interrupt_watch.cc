#include "cmd/backup/interrupt_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace tarvex::cmd::backup {
namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM};
struct sigaction g_old[std::size(kWatched)];
// The write end of the pipe of the watch in place; one at a time.
std::atomic<int> g_write_fd{-1};

void onSignal(int sig) {
  int fd = g_write_fd.load();
  if (fd < 0) return;
  const unsigned char byte = static_cast<unsigned char>(sig);
  const int saved = errno;
  (void)!write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

interruptWatch::interruptWatch(std::shared_ptr<tarvex::backup::WaitInterrupt> interrupt)
    : interrupt_(std::move(interrupt)) {
  if (pipe2(pipe_, O_CLOEXEC) != 0) {
    // Without a pipe Ctrl-C keeps its usual effect: the process ends.
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  g_write_fd = pipe_[1];
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kWatched); ++i) {
    ::sigaction(kWatched[i], nullptr, &g_old[i]);
    if (g_old[i].sa_handler != SIG_IGN) ::sigaction(kWatched[i], &sa, nullptr);
  }
  thread_ = std::thread([this] {
    for (;;) {
      unsigned char byte = 0;
      ssize_t n = read(pipe_[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      // Zero is the destructor's word to stop.
      if (n != 1 || byte == 0) return;
      int expected = 0;
      if (received_.compare_exchange_strong(expected, byte)) interrupt_->Fire();
    }
  });
}

interruptWatch::~interruptWatch() {
  if (pipe_[1] < 0) return;
  for (size_t i = 0; i < std::size(kWatched); ++i) ::sigaction(kWatched[i], &g_old[i], nullptr);
  g_write_fd = -1;
  const unsigned char stop = 0;
  while (write(pipe_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  close(pipe_[0]);
  close(pipe_[1]);
}

}  // namespace tarvex::cmd::backup
