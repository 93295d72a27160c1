#include "cmd/sso/write_example.h"

#include "cmd/util/write_output.h"

namespace tarvex::cmd::sso {

util::Status writeExample(std::ostream& out, std::string_view text) {
  util::Status written = WriteOutput(out, text);
  if (!written.ok()) return util::Wrapf(written.error(), "error writing output: {}");
  return util::Ok();
}

}  // namespace tarvex::cmd::sso
