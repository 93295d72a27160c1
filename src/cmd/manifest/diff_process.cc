#include "cmd/manifest/diff_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "util/go_quote.h"

extern char** environ;

namespace tarvex::cmd::manifest {
namespace {

std::atomic<pid_t> g_child{0};
volatile sig_atomic_t g_received = 0;

void onInterrupt(int sig) {
  g_received = sig;
  pid_t child = g_child.load();
  if (child > 0) ::kill(child, sig);
}

struct sigaction g_old_int, g_old_term;

// The pipe's read end, closed on destruction.
struct fd {
  int value = -1;
  ~fd() {
    if (value >= 0) ::close(value);
  }
};

bool copyAvailable(int from, std::ostream& to, bool& open) {
  char buf[8192];
  ssize_t n = ::read(from, buf, sizeof buf);
  if (n > 0) {
    to.write(buf, n);
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
  return false;
}

}  // namespace

interruptForwarding::interruptForwarding() {
  g_received = 0;
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: waits return to look at what arrived
  ::sigaction(SIGINT, &sa, &g_old_int);
  ::sigaction(SIGTERM, &sa, &g_old_term);
}

interruptForwarding::~interruptForwarding() {
  ::sigaction(SIGINT, &g_old_int, nullptr);
  ::sigaction(SIGTERM, &g_old_term, nullptr);
}

int interruptForwarding::Received() { return g_received; }

util::Result<int> runProcess(const std::string& program, const std::vector<std::string>& args,
                             std::ostream& out, std::ostream& err) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return util::Errorf("pipe: {}", std::strerror(errno));
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return util::Errorf("pipe: {}", std::strerror(errno));
  }
  fd out_read{out_pipe[0]}, err_read{err_pipe[0]};
  fd out_write{out_pipe[1]}, err_write{err_pipe[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.value, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_write.value, STDERR_FILENO);
  // The child starts with default signal handling whatever ours is now.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (rc == ENOENT) {
      return util::Errorf("exec: {}: executable file not found in $PATH", util::GoQuote(program));
    }
    return util::Errorf("fork/exec {}: {}", program, std::strerror(rc));
  }
  g_child.store(pid);
  // An interrupt that came while the child was being started is passed on now.
  if (g_received != 0) ::kill(pid, g_received);
  ::close(out_write.value);
  out_write.value = -1;
  ::close(err_write.value);
  err_write.value = -1;

  ::fcntl(out_read.value, F_SETFL, O_NONBLOCK);
  ::fcntl(err_read.value, F_SETFL, O_NONBLOCK);
  bool out_open = true, err_open = true;
  bool reaped = false;
  int status = 0;
  // Copy until both pipes close; once the child has ended, what is left in
  // them is copied and a grandchild that still holds them is not waited for.
  while (out_open || err_open) {
    pollfd fds[2] = {{out_open ? out_read.value : -1, POLLIN, 0},
                     {err_open ? err_read.value : -1, POLLIN, 0}};
    int n = ::poll(fds, 2, reaped ? 0 : 100);
    if (n < 0 && errno != EINTR) break;
    bool copied = false;
    if (n > 0 && fds[0].revents != 0) copied |= copyAvailable(out_read.value, out, out_open);
    if (n > 0 && fds[1].revents != 0) copied |= copyAvailable(err_read.value, err, err_open);
    if (reaped && !copied) break;
    if (!reaped) {
      pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        reaped = true;
        g_child.store(0);
      }
      if (w < 0 && errno != EINTR) break;
    }
  }
  out.flush();
  err.flush();

  while (!reaped) {
    if (::waitpid(pid, &status, 0) == pid) break;
    if (errno != EINTR) {
      g_child.store(0);
      return util::Errorf("wait: {}", std::strerror(errno));
    }
  }
  g_child.store(0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace tarvex::cmd::manifest
