#include "cmd/sso/write_example.h"

namespace tarvex::cmd::sso {

util::Status writeExample(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    out.clear();
    return util::Wrapf(util::Error::New("the output stream refused the text"), "error writing output: {}");
  }
  return util::Ok();
}

}  // namespace tarvex::cmd::sso
