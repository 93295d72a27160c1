/*
 * Sends a batch of queries to one name server over UDP or TCP and collects the answers. Both
 * exchanges open a connected non-blocking socket, send all the queries, and hand each received
 * message to Accept, which files it under its query and lowers the count still waiting. A deadline
 * fixed at the start bounds all the waits. Replies begin as kTimedOut, so a path that merely runs
 * out of time leaves them alone, while FailWaiting marks the unanswered ones when the server
 * fails.
 */
#include "resolver/exchange.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "resolver/ip_address.h"

namespace tarvex::resolver {
namespace {

using Clock = std::chrono::steady_clock;

// Closes the descriptor on every path.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  // A copy would close the same descriptor twice, perhaps after the number had been reused.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Milliseconds left until deadline, rounded up; 0 once it has passed.
int RemainingMs(Clock::time_point deadline) {
  // Rounded down, the last 0.3 ms would become 0, which WaitFor takes as a deadline already
  // passed.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until deadline; false when it passed (or poll failed).
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew on each pass, so that signals interrupting poll cannot stretch the wait.
    int ms = RemainingMs(deadline);
    if (ms == 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, ms);
    // An error or hang-up on the descriptor counts as ready too; the caller's next socket call
    // finds out which it was.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// A non-blocking socket of the server's family, bound to port 0 (the
// kernel picks a random source port) and connected to the server.
std::optional<int> Open(const Server& server, int type) {
  auto ip = ParseIp(server.address);
  sockaddr_storage addr{};
  socklen_t len = 0;
  if (!ip || !ToSockaddr(*ip, server.port, &addr, &len)) return std::nullopt;
  int fd = ::socket(addr.ss_family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_storage any{};
  any.ss_family = addr.ss_family;
  socklen_t any_len = addr.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  // A non-blocking TCP connect normally reports EINPROGRESS; ExchangeTcp waits for its outcome.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&any), any_len) != 0 ||
      (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 && errno != EINPROGRESS)) {
    ::close(fd);
    return std::nullopt;
  }
  return fd;
}

// Files message as the answer of the query it answers, if any still waits.
// Returns how many still wait.
size_t Accept(std::string_view wire, const std::vector<Query>& queries, std::vector<Reply>& replies,
              size_t waiting) {
  auto message = ParseMessage(wire);
  // A message that cannot be parsed is dropped and the wait goes on.
  if (!message.ok()) return waiting;
  for (size_t i = 0; i < queries.size(); ++i) {
    // Skipping answered queries keeps a duplicate answer from lowering the count twice and ending
    // the wait while another query is still open.
    if (replies[i].status == Reply::kAnswered || !Answers(*message, queries[i])) continue;
    replies[i].status = Reply::kAnswered;
    replies[i].message = std::move(*message);
    return waiting - 1;
  }
  return waiting;
}

// Replies already answered keep their message and status.
void FailWaiting(std::vector<Reply>& replies) {
  for (auto& r : replies) {
    if (r.status != Reply::kAnswered) r.status = Reply::kFailed;
  }
}

bool SendAll(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a connection closed by the peer an EPIPE error here instead of a SIGPIPE,
    // which by default ends the process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      // TCP may take just a part of the data; the rest goes out on the next pass.
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

}  // namespace

bool Answers(const Message& answer, const Query& query) {
  if (!answer.header.response || answer.header.id != query.id || answer.questions.size() != 1) return false;
  const Question& q = answer.questions[0];
  return q.type == query.question.type && q.qclass == query.question.qclass &&
         SameName(q.name, query.question.name);
}

std::vector<Reply> ExchangeUdp(const Server& server, const std::vector<Query>& queries,
                               std::chrono::milliseconds timeout) {
  std::vector<Reply> replies(queries.size());
  Clock::time_point deadline = Clock::now() + timeout;
  auto fd = Open(server, SOCK_DGRAM);
  if (!fd) {
    FailWaiting(replies);
    return replies;
  }
  Socket socket(*fd);
  for (const auto& q : queries) {
    if (!SendAll(socket.fd(), q.wire, deadline)) {
      FailWaiting(replies);
      return replies;
    }
  }
  // A connected UDP socket receives only what the server's address and
  // port send.
  std::string buf(65536, '\0');
  size_t waiting = queries.size();
  while (waiting > 0 && WaitFor(socket.fd(), POLLIN, deadline)) {
    ssize_t n = ::recv(socket.fd(), buf.data(), buf.size(), 0);
    if (n < 0) {
      // Linux can report a socket readable and then drop the datagram over a bad checksum, so
      // finding nothing to read is no failure.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      // ECONNREFUSED: nothing listens there (an ICMP port unreachable).
      FailWaiting(replies);
      return replies;
    }
    waiting = Accept(std::string_view(buf.data(), static_cast<size_t>(n)), queries, replies, waiting);
  }
  return replies;
}

std::vector<Reply> ExchangeTcp(const Server& server, const std::vector<Query>& queries,
                               std::chrono::milliseconds timeout) {
  std::vector<Reply> replies(queries.size());
  Clock::time_point deadline = Clock::now() + timeout;
  auto fd = Open(server, SOCK_STREAM);
  if (!fd) {
    FailWaiting(replies);
    return replies;
  }
  Socket socket(*fd);
  // Writable means the connect has finished, well or badly; SO_ERROR below tells which.
  if (!WaitFor(socket.fd(), POLLOUT, deadline)) return replies;
  int err = 0;
  socklen_t err_len = sizeof(err);
  if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &err, &err_len) != 0 || err != 0) {
    FailWaiting(replies);
    return replies;
  }
  std::string out;
  for (const auto& q : queries) {
    // Each message goes behind its length, high byte first: 40 bytes are announced as 00 28.
    out.push_back(static_cast<char>(q.wire.size() >> 8));
    out.push_back(static_cast<char>(q.wire.size() & 0xff));
    out += q.wire;
  }
  if (!SendAll(socket.fd(), out, deadline)) {
    // SendAll returns false for a passed deadline as well as for an error; with no time left the
    // replies stay kTimedOut.
    if (RemainingMs(deadline) > 0) FailWaiting(replies);
    return replies;
  }
  std::string in;
  char buf[16384];
  size_t waiting = queries.size();
  while (waiting > 0) {
    // Every whole message read so far.
    while (in.size() >= 2) {
      size_t len = (static_cast<size_t>(static_cast<uint8_t>(in[0])) << 8) | static_cast<uint8_t>(in[1]);
      // Only part of the message has arrived; it stays in the buffer until recv adds the rest.
      if (in.size() < 2 + len) break;
      waiting = Accept(std::string_view(in).substr(2, len), queries, replies, waiting);
      in.erase(0, 2 + len);
    }
    // The count is tested again because the messages just read may have been the last ones
    // awaited.
    if (waiting == 0 || !WaitFor(socket.fd(), POLLIN, deadline)) break;
    ssize_t n = ::recv(socket.fd(), buf, sizeof(buf), 0);
    if (n > 0) {
      in.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      // The server closed the connection or the read failed; answers filed before that are kept.
      FailWaiting(replies);
      break;
    }
  }
  return replies;
}

}  // namespace tarvex::resolver
