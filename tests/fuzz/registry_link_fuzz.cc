// The Link header of a paged registry answer: the next page is a path on
// the same registry or nothing, never another host.

#include "cncf/registry/paging.h"
#include "fuzz/driver.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"<",
          ">",
          "; rel=\"next\"",
          "; rel=next",
          "; REL=\"NEXT\"",
          ", ",
          "</v2/_catalog?last=a&n=2>",
          "<https://127.0.0.1:5000/v2/app/tags/list>",
          "<https://127.0.0.1:50001/x>",
          "<//evil.example/v2/>"};
}

void FuzzOne(std::string_view input) {
  const std::string base = "https://127.0.0.1:5000";
  auto next = cncf::registry::NextPage(input, base);
  if (!next.ok() || !next->has_value()) return;
  const std::string& target = **next;
  if (target.empty() || target.front() != '/') Fail("a next page that is not a path");
}

}  // namespace tarvex::fuzz
