#include "cmd/manifest/values_tree.h"

#include <algorithm>
#include <utility>

namespace tarvex::cmd::manifest {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// -1, 0 or 1 as the digit runs compare by value, then by length.
int compareRuns(std::string_view a, std::string_view b) {
  size_t za = a.find_first_not_of('0'), zb = b.find_first_not_of('0');
  std::string_view va = za == std::string_view::npos ? std::string_view() : a.substr(za);
  std::string_view vb = zb == std::string_view::npos ? std::string_view() : b.substr(zb);
  // Comparing the texts without leading zeros needs no integer, so no run is
  // too long.
  if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
  if (int c = va.compare(vb); c != 0) return c < 0 ? -1 : 1;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

void sortTree(encoding::Node& node) {
  if (node.kind() != encoding::Node::Kind::Mapping) return;
  auto& entries = node.MutableEntries();
  auto less = [](const auto& x, const auto& y) { return naturalLess(x.first, y.first); };
  // Most mappings hold one key or come in order already; sorting them would
  // still move every entry through a buffer of its own.
  if (!std::is_sorted(entries.begin(), entries.end(), less))
    std::stable_sort(entries.begin(), entries.end(), less);
  for (auto& [key, child] : entries) sortTree(child);
}

}  // namespace

bool naturalLess(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      if (int c = compareRuns(a.substr(i, ei - i), b.substr(j, ej - j)); c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    char ca = a[i], cb = b[j];
    if (ca != cb) {
      bool la = isLetter(ca), lb = isLetter(cb);
      if (la != lb) return la;
      return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    }
    ++i;
    ++j;
  }
  return (a.size() - i) < (b.size() - j);
}

encoding::Node buildValuesTree(std::vector<extensions::ValuePath> paths) {
  encoding::Node root = encoding::Node::Mapping();
  for (auto& vp : paths) {
    if (vp.Path.empty()) continue;
    encoding::Node* cur = &root;
    for (size_t k = 0; k + 1 < vp.Path.size(); ++k) {
      encoding::Node* next = cur->Find(vp.Path[k]);
      if (next == nullptr || next->kind() != encoding::Node::Kind::Mapping) {
        next = &cur->Set(vp.Path[k], encoding::Node::Mapping());
      }
      cur = next;
    }
    cur->Set(vp.Path.back(), std::move(vp.Value));
  }
  sortTree(root);
  return root;
}

}  // namespace tarvex::cmd::manifest
