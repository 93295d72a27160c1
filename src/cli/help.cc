// Help and usage text, laid out as kubectl-family tools print them.

#include <algorithm>

#include "cli/command.h"
#include "cli/command_internal.h"

namespace tarvex::cli {
namespace {

std::string TrimTrailing(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r'))
    s.pop_back();
  return s;
}

std::vector<const Flag*> Sorted(std::vector<const Flag*> flags) {
  std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
  return flags;
}

bool AnyVisible(const std::vector<const Flag*>& flags) {
  return std::any_of(flags.begin(), flags.end(), [](const Flag* f) { return !f->hidden; });
}

}  // namespace

bool IsAvailableCommand(const Command& c) {
  if (c.hidden) return false;
  if (c.Name() == "help" && c.Parent() != nullptr) return false;
  return true;
}

bool HasAvailableSubCommands(const Command& c) {
  return std::any_of(c.Commands().begin(), c.Commands().end(),
                     [](const auto& child) { return IsAvailableCommand(*child); });
}

std::vector<const Flag*> LocalFlags(const Command& c) {
  std::vector<const Flag*> flags;
  for (const auto& f : c.Flags().All()) flags.push_back(f.get());
  for (const auto& f : c.PersistentFlags().All()) flags.push_back(f.get());
  return flags;
}

std::vector<const Flag*> InheritedFlags(const Command& c) {
  std::vector<const Flag*> flags;
  for (const Command* p = c.Parent(); p != nullptr; p = p->Parent()) {
    for (const auto& f : p->PersistentFlags().All()) {
      bool shadowed =
          std::any_of(flags.begin(), flags.end(), [&](const Flag* g) { return g->name == f->name; });
      if (!shadowed && c.Flags().Lookup(f->name) == nullptr && c.PersistentFlags().Lookup(f->name) == nullptr)
        flags.push_back(f.get());
    }
  }
  return flags;
}

std::string Command::UsageText() {
  EnsureHelpFlag(*this);
  std::string out = "Usage:";
  bool runnable = static_cast<bool>(run);
  bool has_subs = HasAvailableSubCommands(*this);
  if (runnable) out += "\n  " + UseLine();
  if (has_subs) out += "\n  " + CommandPath() + " [command]";
  if (!aliases.empty()) {
    out += "\n\nAliases:\n  " + Name();
    for (const auto& a : aliases) out += ", " + a;
  }
  if (!example.empty()) out += "\n\nExamples:\n" + example;
  if (has_subs) {
    std::vector<const Command*> cmds;
    for (const auto& child : Commands())
      if (IsAvailableCommand(*child) || child->Name() == "help") cmds.push_back(child.get());
    std::sort(cmds.begin(), cmds.end(),
              [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
    size_t pad = 11;
    for (const auto& child : Commands()) pad = std::max(pad, child->Name().size());
    out += "\n\nAvailable Commands:";
    for (const Command* c : cmds) {
      std::string name = c->Name();
      out += "\n  " + name + std::string(pad - name.size(), ' ') + " " + c->short_desc;
    }
  }
  auto local = LocalFlags(*this);
  if (AnyVisible(local)) out += "\n\nFlags:\n" + TrimTrailing(FlagUsages(Sorted(local)));
  auto inherited = InheritedFlags(*this);
  if (AnyVisible(inherited)) out += "\n\nGlobal Flags:\n" + TrimTrailing(FlagUsages(Sorted(inherited)));
  if (has_subs)
    out += "\n\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.";
  out += "\n";
  return out;
}

std::string Command::HelpText() {
  std::string out;
  std::string description = TrimTrailing(long_desc.empty() ? short_desc : long_desc);
  if (!description.empty()) out += description + "\n\n";
  out += UsageText();
  return out;
}

}  // namespace tarvex::cli
