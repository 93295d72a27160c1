#include "cmd/manifest/secret_mask.h"

#include "apis/secret_keys.h"

namespace tarvex::cmd::manifest {
namespace {

using encoding::Node;

bool isText(const Node* n) { return n != nullptr && n->kind() == Node::Kind::String; }

void maskValues(Node* live, Node* desired) {
  if (isText(live) || isText(desired)) {
    const bool same = isText(live) && isText(desired) && live->AsString() == desired->AsString();
    if (isText(live) && !live->AsString().empty()) *live = Node::String(same ? "***" : "*** (before)");
    if (isText(desired) && !desired->AsString().empty())
      *desired = Node::String(same ? "***" : "*** (after)");
    return;
  }
  // A mapping of secrets: pair its values by key.
  if (live != nullptr && live->kind() == Node::Kind::Mapping) {
    for (auto& [key, value] : live->MutableEntries()) {
      maskValues(&value, desired != nullptr ? desired->Find(key) : nullptr);
    }
  }
  if (desired != nullptr && desired->kind() == Node::Kind::Mapping) {
    for (auto& [key, value] : desired->MutableEntries()) {
      // Keys the live side has were masked above, with their counterparts.
      if (live == nullptr || live->Find(key) == nullptr) maskValues(nullptr, &value);
    }
  }
}

// Walks both trees by key and masks the values under secret keys.
void walk(Node* live, Node* desired) {
  auto visit = [](Node* from, Node* other, bool from_is_live) {
    if (from == nullptr || from->kind() != Node::Kind::Mapping) return;
    for (auto& [key, value] : from->MutableEntries()) {
      Node* counterpart =
          other != nullptr && other->kind() == Node::Kind::Mapping ? other->Find(key) : nullptr;
      if (!from_is_live && counterpart != nullptr) continue;  // done from the live side
      Node* l = from_is_live ? &value : counterpart;
      Node* d = from_is_live ? counterpart : &value;
      if (apis::IsSecretKeyIgnoringCase(key)) {
        maskValues(l, d);
      } else {
        walk(l, d);
      }
    }
  };
  visit(live, desired, true);
  visit(desired, live, false);
}

}  // namespace

void maskSecrets(Node& live, Node& desired) { walk(&live, &desired); }

}  // namespace tarvex::cmd::manifest
