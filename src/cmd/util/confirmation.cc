#include "cmd/util/confirmation.h"

#include <cctype>

namespace tarvex::cmd {
namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

util::Result<bool> ConfirmationOptions::GetConfirmation() {
  while (Attempts > 0) {
    *Out << Message;
    Out->flush();
    if (!*Out) return util::Wrapf(util::Error::New("write error"), "error displaying confirmation: {}");
    std::string line;
    std::getline(*In, line);
    if (In->eof() || In->fail()) {
      // getline sets eof when the input ended before a line feed.
      util::Error cause = In->eof() ? util::EndOfInput() : util::Error::New("read error");
      return util::Wrapf(cause, "error reading user input: {}");
    }
    --Attempts;
    std::string answer = Trim(line);
    if (answer.size() == 1) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
      if (c == 'y') return true;
      if (c == 'n') return false;
    }
  }
  return util::Error::New("enter valid option y/n");
}

}  // namespace tarvex::cmd
