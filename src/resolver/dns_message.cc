/*
 * Turns a question into the bytes of a DNS query and the bytes of a DNS message into a Message.
 * BuildQuery splits the escaped name into raw labels, then writes header, question and OPT record
 * in wire order. ParseMessage walks the input with a single offset that Reader moves past each
 * item, so the sections have to be read in the order they lie. ReadRecord takes the records after
 * the questions; when one fails, those before it are kept, while a failure in the header or a
 * question discards the whole message.
 */
#include "resolver/dns_message.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <random>

#include "resolver/ip_address.h"
#include "util/strings.h"

namespace tarvex::resolver {
namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kMaxNameWireBytes = 255;
constexpr int kMaxPointers = 10;

util::Error Malformed() { return util::Error::New("malformed DNS message"); }

// Appends the high byte first, as the wire wants it: 0x0100 goes out as 01 00.
void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

// Reads the label bytes of a presentation-form name, undoing \DDD and \c.
util::Result<std::vector<std::string>> SplitName(std::string_view name) {
  std::vector<std::string> labels;
  // The root has no labels, so BuildQuery writes just the closing zero byte for it.
  if (name == ".") return labels;
  std::string label;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '.') {
      // Catches "a..b" and a leading dot. A single final dot passes, because the label before it
      // is pushed at that same dot.
      if (label.empty()) return util::Error::New("empty label");
      labels.push_back(std::move(label));
      // A moved-from string has no specified content; the next label must start empty.
      label.clear();
      continue;
    }
    // A backslash that ends the name has nothing to escape and is taken literally below.
    if (c == '\\' && i + 1 < name.size()) {
      // "\046" becomes byte 46, a dot inside the label that does not split it. With fewer than
      // three digits, as in "\4x", the backslash just makes the next character literal.
      if (i + 3 < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1])) &&
          std::isdigit(static_cast<unsigned char>(name[i + 2])) &&
          std::isdigit(static_cast<unsigned char>(name[i + 3]))) {
        int v = (name[i + 1] - '0') * 100 + (name[i + 2] - '0') * 10 + (name[i + 3] - '0');
        if (v > 255) return util::Error::New("bad escape");
        label.push_back(static_cast<char>(v));
        i += 3;
      } else {
        label.push_back(name[++i]);
      }
      continue;
    }
    label.push_back(c);
  }
  if (!label.empty()) labels.push_back(std::move(label));
  return labels;
}

class Reader {
 public:
  explicit Reader(std::string_view msg) : msg_(msg) {}

  bool U8(size_t& off, uint8_t* v) const {
    if (off + 1 > msg_.size()) return false;
    *v = static_cast<uint8_t>(msg_[off]);
    off += 1;
    return true;
  }
  bool U16(size_t& off, uint16_t* v) const {
    if (off + 2 > msg_.size()) return false;
    *v = static_cast<uint16_t>((static_cast<uint8_t>(msg_[off]) << 8) | static_cast<uint8_t>(msg_[off + 1]));
    off += 2;
    return true;
  }
  bool U32(size_t& off, uint32_t* v) const {
    uint16_t hi = 0, lo = 0;
    if (!U16(off, &hi) || !U16(off, &lo)) return false;
    *v = (uint32_t{hi} << 16) | lo;
    return true;
  }

  // The name at off (compression pointers followed); off moves past the
  // name's bytes where it started.
  util::Result<std::string> Name(size_t& off) const {
    std::string name;
    // pos wanders through the message after pointers, while off stays with the record being read.
    size_t pos = off;
    bool jumped = false;
    int pointers = 0;
    // Counts the expanded name: a label of 3 bytes adds 4 with its length byte, however few bytes
    // compression left in the record.
    size_t wire = 1;  // the root label
    for (;;) {
      if (pos >= msg_.size()) return Malformed();
      auto c = static_cast<uint8_t>(msg_[pos]);
      if (c == 0) {
        if (!jumped) off = pos + 1;
        break;
      }
      // Both top bits set mark a pointer whose other 14 bits are an offset from the start of the
      // message: c0 0c leads to 12, the first byte after the header.
      if ((c & 0xC0) == 0xC0) {
        // A pointer may lead anywhere in the message, itself included, so this count is what ends
        // a loop made of pointers alone: the eleventh one fails.
        if (pos + 1 >= msg_.size() || ++pointers > kMaxPointers) return Malformed();
        size_t target = (size_t{c & 0x3Fu} << 8) | static_cast<uint8_t>(msg_[pos + 1]);
        // In the record the name ends with its first pointer, so later pointers must leave off
        // alone.
        if (!jumped) off = pos + 2;
        jumped = true;
        pos = target;
        continue;
      }
      // The values with one top bit set are no plain label; past this check c is at most 63.
      if ((c & 0xC0) != 0) return Malformed();
      if (pos + 1 + c > msg_.size()) return Malformed();
      wire += 1 + c;
      if (wire > kMaxNameWireBytes) return Malformed();
      AppendLabel(name, msg_.substr(pos + 1, c));
      pos += 1 + c;
    }
    // The root is ".", returned as a new text: assigning it to name makes
    // GCC 12 warn of an overlapping copy that cannot happen.
    if (name.empty()) return std::string(".");
    return name;
  }

 private:
  static void AppendLabel(std::string& name, std::string_view label) {
    for (char ch : label) {
      auto u = static_cast<unsigned char>(ch);
      // Escaping the dot and the backslash keeps label borders readable, and SplitName can turn
      // the text back into the same bytes: a label "a.b" becomes "a\046b".
      if (ch == '.' || ch == '\\' || u <= 0x20 || u >= 0x7f) {
        name += fmt::format("\\{:03d}", u);
      } else {
        name.push_back(ch);
      }
    }
    name.push_back('.');
  }

  std::string_view msg_;
};

// Reads the record at off into m: answers kept, the additional section
// noted (and an OPT record's extended RCODE taken). False when malformed.
bool ReadRecord(const Reader& r, std::string_view wire, size_t& off, bool answer, bool additional,
                Message& m) {
  Record rec;
  uint16_t length = 0;
  auto name = r.Name(off);
  if (!name.ok()) return false;
  rec.name = std::move(*name);
  if (!r.U16(off, &rec.type) || !r.U16(off, &rec.rclass) || !r.U32(off, &rec.ttl) || !r.U16(off, &length)) {
    return false;
  }
  // Checked before any data is touched, since the copy below reads the wire without bounds checks
  // of its own.
  if (off + length > wire.size()) return false;
  size_t end = off + length;
  if (answer) {
    if (rec.type == kTypeA || rec.type == kTypeAAAA) {
      if (length != (rec.type == kTypeA ? 4 : 16)) return false;
      IpAddress ip;
      ip.is4 = rec.type == kTypeA;
      // An IPv4 address fills the last 4 of the 16 bytes, behind ff ff at 10 and 11, as in
      // ::ffff:192.0.2.7.
      auto* to = ip.is4 ? ip.bytes.data() + 12 : ip.bytes.data();
      if (ip.is4) ip.bytes[10] = ip.bytes[11] = 0xff;
      std::copy(wire.begin() + static_cast<std::ptrdiff_t>(off),
                wire.begin() + static_cast<std::ptrdiff_t>(end), to);
      rec.data = FormatIp(ip);
    } else if (rec.type == kTypeCNAME) {
      // The target is read with its own offset and must end exactly where the record's length
      // says. A pointer in it does not disturb this, as Name leaves the offset just behind the
      // pointer.
      size_t at = off;
      auto target = r.Name(at);
      if (!target.ok() || at != end) return false;
      rec.data = std::move(*target);
    }
    m.answers.push_back(std::move(rec));
  } else if (additional) {
    m.has_additional = true;
    // The extended RCODE is the top byte of an OPT record's TTL.
    if (rec.type == kTypeOPT) m.header.rcode |= static_cast<uint16_t>((rec.ttl >> 24) << 4);
  }
  // Moving by the stated length skips data that was not decoded, such as that of authority
  // records, which are neither kept nor noted.
  off = end;
  return true;
}

}  // namespace

util::Result<std::string> BuildQuery(uint16_t id, const Question& question) {
  TARVEX_ASSIGN_OR_RETURN(auto labels, SplitName(question.name));
  std::string out;
  PutU16(out, id);
  PutU16(out, 0x0100);  // a standard query, recursion desired
  PutU16(out, 1);       // one question
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, 1);  // the EDNS0 record
  // Starts at 1 for the closing zero byte, so the limit covers the whole encoded name.
  size_t wire = 1;
  for (const auto& label : labels) {
    // A length over 63 would set the top bits that mark a pointer.
    if (label.size() > 63) return util::Error::New("label too long");
    wire += 1 + label.size();
    if (wire > kMaxNameWireBytes) return util::Error::New("name too long");
    out.push_back(static_cast<char>(label.size()));
    out += label;
  }
  out.push_back('\0');
  PutU16(out, question.type);
  PutU16(out, question.qclass);
  // OPT: the root name, the payload size as its class, a zero extended
  // RCODE, version and flags, no options.
  out.push_back('\0');
  PutU16(out, kTypeOPT);
  PutU16(out, kUdpPayloadSize);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, 0);
  return out;
}

util::Result<Message> ParseMessage(std::string_view wire) {
  Reader r(wire);
  if (wire.size() < kHeaderSize) return Malformed();
  size_t off = 0;
  Message m;
  uint16_t flags = 0, qd = 0, an = 0, ns = 0, ar = 0;
  // The results can be ignored: the size check above guarantees the 12 bytes these six reads take.
  r.U16(off, &m.header.id);
  r.U16(off, &flags);
  r.U16(off, &qd);
  r.U16(off, &an);
  r.U16(off, &ns);
  r.U16(off, &ar);
  m.header.response = (flags & 0x8000) != 0;
  m.header.authoritative = (flags & 0x0400) != 0;
  m.header.truncated = (flags & 0x0200) != 0;
  m.header.recursion_desired = (flags & 0x0100) != 0;
  m.header.recursion_available = (flags & 0x0080) != 0;
  // The low four bits; an OPT record read later adds the bits above them.
  m.header.rcode = flags & 0x000f;
  for (uint16_t i = 0; i < qd; ++i) {
    Question q;
    TARVEX_ASSIGN_OR_RETURN(q.name, r.Name(off));
    if (!r.U16(off, &q.type) || !r.U16(off, &q.qclass)) return Malformed();
    m.questions.push_back(std::move(q));
  }
  // Summed as size_t because three 16-bit counts can reach 196605.
  size_t records = size_t{an} + ns + ar;
  for (size_t i = 0; i < records; ++i) {
    // With an = 1, ns = 2 and one additional record, record 0 is an answer, 1 and 2 are neither,
    // and 3 is additional.
    if (!ReadRecord(r, wire, off, i < an, i >= size_t{an} + ns, m)) {
      m.malformed = true;
      break;
    }
  }
  return m;
}

// Compares the presentation text, so an escaped dot stays different from a label border.
bool SameName(std::string_view a, std::string_view b) {
  if (!a.empty() && a.back() == '.') a.remove_suffix(1);
  if (!b.empty() && b.back() == '.') b.remove_suffix(1);
  return util::EqualFold(a, b);
}

uint16_t NewQueryId() {
  uint16_t id = 0;
  for (;;) {
    ssize_t n = getrandom(&id, sizeof(id), 0);
    if (n == static_cast<ssize_t>(sizeof(id))) return id;
    // A signal may interrupt the call before it has given any bytes; other failures go on to the
    // device below.
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  // Kernels before 3.17 have no getrandom; the library's device reads
  // /dev/urandom there.
  std::random_device device;
  return static_cast<uint16_t>(device());
}

}  // namespace tarvex::resolver
