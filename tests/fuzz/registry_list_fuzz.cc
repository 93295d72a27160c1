// A catalog page or tag list as a registry answers it: the names, then the
// grammar checks that every name passes before it is printed or sent back.

#include "cncf/registry/answers.h"
#include "cncf/registry/reference.h"
#include "fuzz/driver.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"{\"repositories\":[", "{\"tags\":[", "\"name\":",     "\"app\"", "\"team/api\"", "\"1.0\"", "null",
          "\"\\u001b[2J\"",      "\"a\\nb\"",   "\"a__b--c.d\"", "]}"};
}

namespace {

bool printable(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || c >= 0x7f) return false;
  return true;
}

}  // namespace

void FuzzOne(std::string_view input) {
  const std::string url = "https://127.0.0.1:5000/v2/_catalog";
  for (const char* key : {"repositories", "tags"}) {
    auto names = cncf::registry::ParseNameList(input, key, url);
    if (!names.ok()) {
      if (names.error().Message().find(url) == std::string::npos) Fail("an error that does not name the URL");
      continue;
    }
    for (const auto& name : *names) {
      bool repository = cncf::registry::ValidRepositoryName(name);
      bool tag = cncf::registry::ValidTagName(name);
      // What passes either grammar is safe to print and to put in a path.
      if ((repository || tag) && !printable(name)) Fail("a name with a control or non-ASCII byte passed");
      if (tag && (name.size() > 128 || name.find('/') != std::string::npos))
        Fail("a tag past its grammar passed");
      if (repository && name.size() > cncf::registry::kMaxRepositoryName)
        Fail("an over-long repository passed");
    }
  }
}

}  // namespace tarvex::fuzz
