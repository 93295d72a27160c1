#pragma once

// The DNS wire format as a stub resolver needs it (RFC 1035, RFC 6891): a
// query of one question out; an answer's header, question and answer
// records in. Names are in presentation form and absolute ("api.example."),
// with '.', '\' and bytes outside printable ASCII in a label escaped as \DDD.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarvex::resolver {

inline constexpr uint16_t kTypeA = 1;
inline constexpr uint16_t kTypeCNAME = 5;
inline constexpr uint16_t kTypeAAAA = 28;
inline constexpr uint16_t kTypeOPT = 41;
inline constexpr uint16_t kClassINET = 1;

inline constexpr uint16_t kRcodeSuccess = 0;
inline constexpr uint16_t kRcodeServerFailure = 2;
inline constexpr uint16_t kRcodeNameError = 3;
inline constexpr uint16_t kRcodeRefused = 5;

// The UDP payload a query advertises in its EDNS0 record: what fits in one
// unfragmented datagram on any path.
inline constexpr uint16_t kUdpPayloadSize = 1232;

struct Question {
  std::string name;
  uint16_t type = kTypeA;
  uint16_t qclass = kClassINET;
};

struct Record {
  std::string name;
  uint16_t type = 0;
  uint16_t rclass = 0;
  uint32_t ttl = 0;
  // A and AAAA: the address as text; CNAME: the target name; else empty.
  std::string data;
};

struct Header {
  uint16_t id = 0;
  bool response = false;
  bool authoritative = false;
  bool truncated = false;
  bool recursion_desired = false;
  bool recursion_available = false;
  // With the upper bits an EDNS0 record carries (RFC 6891 6.1.3).
  uint16_t rcode = 0;
};

struct Message {
  Header header;
  std::vector<Question> questions;
  std::vector<Record> answers;
  // Whether the additional section holds any record (an EDNS0 one too).
  bool has_additional = false;
  // The records after the question could not all be read (what was read
  // is kept): the answer is known to be the server's, and broken.
  bool malformed = false;
};

// A query for one question: recursion desired and an EDNS0 record that
// advertises kUdpPayloadSize. Fails for a name that has no wire form
// (an empty label, a label over 63 bytes, more than 255 bytes in all).
util::Result<std::string> BuildQuery(uint16_t id, const Question& question);

// The message in wire. Malformed is a short read, a label past the end, a
// compression pointer out of the message or more than ten of them in one
// name (a loop), a name over 255 bytes, an A record that is not 4 bytes or
// an AAAA record that is not 16: in the header or question it fails the
// parse, in the records after them it sets Message::malformed.
util::Result<Message> ParseMessage(std::string_view wire);

// Names equal under ASCII case folding, a missing final dot ignored.
bool SameName(std::string_view a, std::string_view b);

// A query ID from the kernel's random source.
uint16_t NewQueryId();

}  // namespace tarvex::resolver
