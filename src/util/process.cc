#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "util/clock.h"
#include "util/os_error.h"

extern char** environ;

namespace tarvex::util {
namespace {

constexpr size_t kChunk = 64 * 1024;

Error ExecError(const std::string& program, std::string text, int errnum, bool not_found) {
  return Error::FromDetail(std::make_shared<ExecErrorDetail>(program, std::move(text), errnum, not_found));
}

Error LookError(const std::string& name, const std::string& why, int errnum, bool not_found) {
  return ExecError(name, "exec: \"" + name + "\": " + why, errnum, not_found);
}

bool IsExecutableFile(const std::string& path, int* err) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    *err = errno;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *err = EISDIR;
    return false;
  }
  if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The pipe pair of one wired stream: ours is the parent's end.
struct Pipe {
  Fd ours;
  Fd theirs;
};

Status MakePipe(Pipe* p, bool child_reads) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Errorf("pipe: {}", ErrnoText(errno));
  p->ours.Reset(child_reads ? fds[1] : fds[0]);
  p->theirs.Reset(child_reads ? fds[0] : fds[1]);
  ::fcntl(p->ours.get(), F_SETFL, ::fcntl(p->ours.get(), F_GETFL) | O_NONBLOCK);
  return Ok();
}

// Signal forwarding: the handler only writes the signal's number to a pipe
// the running child's loop polls, which is all a handler may safely do.
std::mutex g_forwarding;
std::atomic<int> g_signal_write_fd{-1};

void OnForwardedSignal(int signo) {
  int saved = errno;
  int fd = g_signal_write_fd.load();
  if (fd >= 0) {
    auto b = static_cast<unsigned char>(signo);
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved;
}

// Ctrl-C, kill, and a terminal that went away.
constexpr std::array<int, 3> kForwarded = {SIGINT, SIGTERM, SIGHUP};

class SignalForwarding {
 public:
  Status Start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return Errorf("pipe: {}", ErrnoText(errno));
    read_.Reset(fds[0]);
    write_.Reset(fds[1]);
    g_signal_write_fd = write_.get();
    struct sigaction sa {};
    sa.sa_handler = OnForwardedSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kForwarded.size(); ++i) {
      ::sigaction(kForwarded[i], nullptr, &old_[i]);
      // A signal ignored on entry stays ignored, as the shell left it: under
      // nohup a hang-up neither reaches the child (which ignores it too) nor
      // counts as an interrupt.
      if (old_[i].sa_handler != SIG_IGN) ::sigaction(kForwarded[i], &sa, nullptr);
    }
    active_ = true;
    return Ok();
  }
  // Restores the handlers we replaced; the signals that came meanwhile are
  // still in the pipe.
  void Stop() {
    if (!active_) return;
    for (size_t i = 0; i < kForwarded.size(); ++i) ::sigaction(kForwarded[i], &old_[i], nullptr);
    g_signal_write_fd = -1;
    active_ = false;
  }
  ~SignalForwarding() { Stop(); }
  int fd() const { return read_.get(); }
  // The last signal received since the previous call, 0 for none.
  int Take() {
    int last = 0;
    unsigned char buf[16];
    ssize_t n;
    while ((n = ::read(read_.get(), buf, sizeof(buf))) > 0) last = buf[n - 1];
    return last;
  }

 private:
  Fd read_;
  Fd write_;
  std::array<struct sigaction, kForwarded.size()> old_{};
  bool active_ = false;
};

// Writes to a pipe whose reader may be gone without taking SIGPIPE: the
// signal is blocked in this thread for the call and a pending one consumed.
ssize_t WriteNoSigpipe(int fd, const char* data, size_t len) {
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  ssize_t n = ::write(fd, data, len);
  int saved = errno;
  if (n < 0 && saved == EPIPE) {
    struct timespec zero {};
    while (sigtimedwait(&pipe_set, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

// Moves one output pipe's bytes to where the caller wants them.
struct OutputSink {
  const ProcessOutput* to;
  Pipe pipe;
  std::string name;  // "stdout", "stderr"
  std::optional<Error> failure;

  // False once the output is past its limit: the child is then ended.
  bool Deliver(const char* data, size_t n) {
    if (to->kind == ProcessOutput::Kind::kText) {
      if (to->limit > 0 && to->text->size() + n > to->limit) {
        failure = Errorf("reading {} of the child: more than {} bytes", name, to->limit);
        return false;
      }
      to->text->append(data, n);
    } else if (!failure) {
      to->stream->write(data, static_cast<std::streamsize>(n));
      if (!*to->stream) failure = Errorf("copying {} of the child: the output stream refused the text", name);
    }
    return true;
  }
};

class Spawner {
 public:
  Spawner() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~Spawner() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// Wakes the run's poll when the child has run past its bound, measured on a
// Clock (so a test's clock can let the bound pass at once).
class Watchdog {
 public:
  Watchdog(Clock& clock, Clock::Duration bound) : clock_(clock), deadline_(clock.Now() + bound) {}
  ~Watchdog() { Stop(); }
  Status Start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return Errorf("pipe: {}", ErrnoText(errno));
    read_.Reset(fds[0]);
    write_.Reset(fds[1]);
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mu_);
      if (!clock_.WaitUntil(lock, cv_, deadline_, [this] { return stopped_; })) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(write_.get(), &byte, 1);
      }
    });
    return Ok();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopped_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  int fd() const { return read_.get(); }

 private:
  Clock& clock_;
  Clock::TimePoint deadline_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  std::thread thread_;
  Fd read_;
  Fd write_;
};

// After a child killed for its bound, what a grandchild still holds open is
// read no longer than this.
constexpr std::chrono::milliseconds kGraceAfterKill{200};

}  // namespace

std::string ExitStatus::String() const {
  if (Signal != 0) {
    // strsignal's names are Go's but for the capital: "signal: killed".
    std::string name = strsignal(Signal);
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    std::string text = "signal: " + name;
    if (CoreDumped) text += " (core dumped)";
    return text;
  }
  return "exit status " + std::to_string(Code);
}

std::vector<std::string> Environ() {
  std::vector<std::string> env;
  for (char** p = environ; p != nullptr && *p != nullptr; ++p) env.emplace_back(*p);
  return env;
}

Result<std::string> LookPath(const std::string& name) {
  int err = 0;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name, &err)) return name;
    return LookError(
        name, (err == EACCES ? std::string("permission denied") : "stat " + name + ": " + ErrnoText(err)),
        err, err == ENOENT || err == EACCES);
  }
  if (name.empty()) return LookError(name, "executable file not found in $PATH", ENOENT, true);
  const char* env = std::getenv("PATH");
  // execvp's search list when PATH is not set at all.
  std::string path = env != nullptr ? env : "/bin:/usr/bin";
  size_t start = 0;
  for (;;) {
    size_t colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate, &err)) {
      if (dir[0] != '/') {
        return LookError(name, "cannot run executable found relative to current directory", 0, false);
      }
      return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return LookError(name, "executable file not found in $PATH", ENOENT, true);
}

Result<ExitStatus> RunProcess(const ProcessSpec& spec) {
  std::string path = spec.Program;
  if (path.find('/') == std::string::npos) {
    TARVEX_ASSIGN_OR_RETURN(auto found, LookPath(spec.Program));
    path = std::move(found);
  }
  std::vector<std::string> env_strings = spec.Env ? *spec.Env : Environ();
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings{spec.Program};
  arg_strings.insert(arg_strings.end(), spec.Args.begin(), spec.Args.end());
  std::vector<char*> argv;
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  Spawner sp;
  Pipe in;
  bool feed_input =
      spec.Stdin.kind == ProcessInput::Kind::kText || spec.Stdin.kind == ProcessInput::Kind::kStream;
  if (spec.Stdin.kind == ProcessInput::Kind::kNull) {
    posix_spawn_file_actions_addopen(&sp.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  } else if (feed_input) {
    TARVEX_RETURN_IF_ERROR(MakePipe(&in, /*child_reads=*/true));
    posix_spawn_file_actions_adddup2(&sp.actions_, in.theirs.get(), STDIN_FILENO);
  }
  std::array<OutputSink, 2> sinks{OutputSink{&spec.Stdout, {}, "stdout", {}},
                                  OutputSink{&spec.Stderr, {}, "stderr", {}}};
  for (int i = 0; i < 2; ++i) {
    int target = i == 0 ? STDOUT_FILENO : STDERR_FILENO;
    const ProcessOutput& to = *sinks[i].to;
    if (to.kind == ProcessOutput::Kind::kNull) {
      posix_spawn_file_actions_addopen(&sp.actions_, target, "/dev/null", O_WRONLY, 0);
    } else if (to.kind != ProcessOutput::Kind::kInherit) {
      TARVEX_RETURN_IF_ERROR(MakePipe(&sinks[i].pipe, /*child_reads=*/false));
      posix_spawn_file_actions_adddup2(&sp.actions_, sinks[i].pipe.theirs.get(), target);
    }
  }
  // The child starts with no signal blocked and SIGPIPE at its default, as
  // from a shell, whatever this process does with them.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&sp.attr_, &none);
  posix_spawnattr_setsigdefault(&sp.attr_, &defaults);
  posix_spawnattr_setflags(&sp.attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::unique_lock<std::mutex> foreground(g_forwarding, std::defer_lock);
  SignalForwarding forwarding;
  if (spec.ForwardSignals) {
    foreground.lock();
    TARVEX_RETURN_IF_ERROR(forwarding.Start());
  }

  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &sp.actions_, &sp.attr_, argv.data(), envp.data());
  if (rc != 0) {
    return ExecError(spec.Program, "fork/exec " + path + ": " + ErrnoText(rc), rc,
                     rc == ENOENT || rc == EACCES);
  }
  in.theirs.Close();
  for (auto& s : sinks) s.pipe.theirs.Close();

  // A pidfd lets one poll wait for the child, its pipes and our signals.
  Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  std::optional<Watchdog> watchdog;
  if (spec.Timeout.count() > 0) {
    watchdog.emplace(spec.TimeoutClock != nullptr ? *spec.TimeoutClock : SystemClock(), spec.Timeout);
    if (auto st = watchdog->Start(); !st.ok()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return st.error();
    }
  }
  std::chrono::milliseconds grace = spec.OutputGrace;
  std::optional<std::chrono::steady_clock::time_point> exited_at;

  ExitStatus result;
  bool exited = false;
  int wait_status = 0;
  std::string pending = feed_input && spec.Stdin.kind == ProcessInput::Kind::kText ? spec.Stdin.text : "";
  size_t pending_at = 0;
  bool input_done = !feed_input;
  std::optional<Error> input_failure;

  auto reap = [&](int flags) {
    pid_t r;
    while ((r = ::waitpid(pid, &wait_status, flags)) < 0 && errno == EINTR) {
    }
    if (r == pid) exited = true;
  };

  while (!exited || sinks[0].pipe.ours.open() || sinks[1].pipe.ours.open()) {
    // Refill the input buffer from the caller's stream.
    if (in.ours.open() && pending_at == pending.size() && !input_done) {
      pending.clear();
      pending_at = 0;
      if (spec.Stdin.kind == ProcessInput::Kind::kStream) {
        pending.resize(kChunk);
        spec.Stdin.stream->read(pending.data(), static_cast<std::streamsize>(kChunk));
        pending.resize(static_cast<size_t>(spec.Stdin.stream->gcount()));
        if (pending.empty()) input_done = true;
      } else {
        input_done = true;
      }
    }
    if (in.ours.open() && pending_at == pending.size() && input_done) in.ours.Close();
    if (exited) in.ours.Close();

    std::vector<pollfd> fds;
    enum Slot { kIn, kOut, kErr, kSig, kPid, kBound };
    std::vector<Slot> slots;
    auto add = [&](int fd, short events, Slot s) {
      fds.push_back(pollfd{fd, events, 0});
      slots.push_back(s);
    };
    if (in.ours.open()) add(in.ours.get(), POLLOUT, kIn);
    if (sinks[0].pipe.ours.open()) add(sinks[0].pipe.ours.get(), POLLIN, kOut);
    if (sinks[1].pipe.ours.open()) add(sinks[1].pipe.ours.get(), POLLIN, kErr);
    if (spec.ForwardSignals) add(forwarding.fd(), POLLIN, kSig);
    if (!exited && pidfd.open()) add(pidfd.get(), POLLIN, kPid);
    if (watchdog && !result.TimedOut && !exited) add(watchdog->fd(), POLLIN, kBound);
    // Without a pidfd (an old kernel) the child is looked for every 10 ms.
    int timeout = !exited && !pidfd.open() ? 10 : -1;
    if (exited && grace.count() > 0) {
      if (!exited_at) exited_at = std::chrono::steady_clock::now();
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*exited_at + grace -
                                                                        std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        // The child is gone; whoever still holds its output is not waited for.
        for (auto& sink : sinks) sink.pipe.ours.Close();
        continue;
      }
      timeout = static_cast<int>(left.count()) + 1;
    }
    int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) {
      ::kill(pid, SIGKILL);
      reap(0);
      return Errorf("poll: {}", ErrnoText(errno));
    }
    for (size_t i = 0; n > 0 && i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      switch (slots[i]) {
        case kIn: {
          ssize_t w = WriteNoSigpipe(in.ours.get(), pending.data() + pending_at, pending.size() - pending_at);
          if (w > 0) {
            pending_at += static_cast<size_t>(w);
          } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            // A child that stops reading early is not a failure (EPIPE),
            // as with Go's os/exec.
            if (errno != EPIPE) input_failure = Errorf("write |1: {}", ErrnoText(errno));
            in.ours.Close();
          }
          break;
        }
        case kOut:
        case kErr: {
          OutputSink& s = sinks[slots[i] == kOut ? 0 : 1];
          char buf[kChunk];
          ssize_t r = ::read(s.pipe.ours.get(), buf, sizeof(buf));
          if (r > 0) {
            if (!s.Deliver(buf, static_cast<size_t>(r))) {
              if (!exited) ::kill(pid, SIGKILL);
              s.pipe.ours.Close();
            }
          } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
            s.pipe.ours.Close();
          }
          break;
        }
        case kSig:
          if (int sig = forwarding.Take(); sig != 0) {
            result.Interrupted = sig;
            if (!exited) ::kill(pid, sig);
          }
          break;
        case kPid:
          reap(WNOHANG);
          break;
        case kBound:
          result.TimedOut = true;
          ::kill(pid, SIGKILL);
          if (grace.count() == 0 || grace > kGraceAfterKill) grace = kGraceAfterKill;
          break;
      }
    }
    if (!exited && !pidfd.open()) reap(WNOHANG);
  }
  if (watchdog) watchdog->Stop();
  forwarding.Stop();
  if (spec.ForwardSignals) {
    if (int sig = forwarding.Take(); sig != 0) result.Interrupted = sig;
  }

  if (WIFSIGNALED(wait_status)) {
    result.Code = -1;
    result.Signal = WTERMSIG(wait_status);
    result.CoreDumped = WCOREDUMP(wait_status);
  } else {
    result.Code = WEXITSTATUS(wait_status);
  }
  if (input_failure) return *input_failure;
  for (auto& s : sinks) {
    if (s.failure) return *s.failure;
  }
  return result;
}

}  // namespace tarvex::util
