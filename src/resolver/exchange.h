#pragma once

// Asking one name server: queries sent together, over UDP from one socket
// (RFC 1035 4.2.1) or over one TCP connection with each message behind its
// two-byte length (4.2.2), and their answers gathered until a deadline.
// Only an answer from the server asked, with a query's ID and the same
// question, is that query's answer; anything else is passed over while
// waiting, so that a spoofed or late packet cannot end the wait.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "resolver/dns_message.h"
#include "resolver/resolv_conf.h"

namespace tarvex::resolver {

struct Query {
  uint16_t id = 0;
  Question question;
  std::string wire;
};

struct Reply {
  enum Status {
    kTimedOut,  // no answer before the deadline
    kFailed,    // the server could not be reached or closed the connection
    kAnswered,
  };
  Status status = kTimedOut;
  Message message;
};

// Whether answer is the answer to query.
bool Answers(const Message& answer, const Query& query);

// One reply per query, in the queries' order, each within timeout of the
// start. Every socket is closed before returning.
std::vector<Reply> ExchangeUdp(const Server& server, const std::vector<Query>& queries,
                               std::chrono::milliseconds timeout);
std::vector<Reply> ExchangeTcp(const Server& server, const std::vector<Query>& queries,
                               std::chrono::milliseconds timeout);

}  // namespace tarvex::resolver
