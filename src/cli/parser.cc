// Finding the command that the arguments name, parsing its flags, and
// running it with the pre-run hook, checks and error reporting.

#include <algorithm>
#include <ostream>

#include "cli/command.h"
#include "cli/command_internal.h"
#include "cli/exit_status.h"
#include "util/go_quote.h"

namespace tarvex::cli {
namespace {

bool TakesValue(Flag* flag) { return flag != nullptr && !flag->value->IsBool(); }

std::string FlagDisplayName(const Flag& flag) {
  if (flag.shorthand.empty()) return "--" + flag.name;
  return "-" + flag.shorthand + ", --" + flag.name;
}

util::Status SetFlag(Flag& flag, const std::string& value) {
  util::Status st = flag.value->Set(value);
  if (!st.ok()) {
    return util::Wrapf(st.error(), "invalid argument {} for {} flag: {}", util::GoQuote(value),
                       util::GoQuote(FlagDisplayName(flag)));
  }
  flag.changed = true;
  return util::Ok();
}

// A character in single quotes, as a %q verb prints a byte.
std::string CharQuote(char ch) {
  auto c = static_cast<unsigned char>(ch);
  switch (c) {
    case '\'':
      return "'\\''";
    case '\\':
      return "'\\\\'";
    case '\a':
      return "'\\a'";
    case '\b':
      return "'\\b'";
    case '\f':
      return "'\\f'";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
    case '\v':
      return "'\\v'";
  }
  if (c < 0x20 || c == 0x7F) return fmt::format("'\\x{:02x}'", c);
  if (c < 0x80) return std::string("'") + ch + "'";
  // A byte past ASCII is the code point U+0080 to U+00FF.
  if (c < 0xA0 || c == 0xAD) return fmt::format("'\\u{:04x}'", c);
  return std::string("'") + static_cast<char>(0xC0 | (c >> 6)) + static_cast<char>(0x80 | (c & 0x3F)) + "'";
}

size_t Levenshtein(const std::string& a, const std::string& b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = std::tolower(a[i - 1]) == std::tolower(b[j - 1]) ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Suggestions(const Command& cmd, const std::string& typed) {
  std::vector<std::string> found;
  for (const auto& child : cmd.Commands()) {
    if (!IsAvailableCommand(*child)) continue;
    std::string name = child->Name();
    if (Levenshtein(typed, name) <= 2 || Lower(name).rfind(Lower(typed), 0) == 0) found.push_back(name);
  }
  if (found.empty()) return "";
  std::sort(found.begin(), found.end());
  std::string out = "\n\nDid you mean this?\n";
  for (const auto& s : found) out += "\t" + s + "\n";
  return out;
}

util::Status CheckRequiredFlags(Command& cmd) {
  std::vector<std::string> missing;
  auto check = [&](const Flag* f) {
    if (f->required && !f->changed) missing.push_back("\"" + f->name + "\"");
  };
  for (const Flag* f : LocalFlags(cmd)) check(f);
  for (const Flag* f : InheritedFlags(cmd)) check(f);
  if (missing.empty()) return util::Ok();
  std::sort(missing.begin(), missing.end());
  std::string names;
  for (size_t i = 0; i < missing.size(); ++i) names += (i > 0 ? ", " : "") + missing[i];
  return util::Errorf("required flag(s) {} not set", names);
}

RunFunc* NearestPreRun(Command& cmd) {
  for (Command* c = &cmd; c != nullptr; c = c->Parent()) {
    if (c->persistent_pre_run) return &c->persistent_pre_run;
  }
  return nullptr;
}

// Runs cmd with its arguments (flags included); errors are returned, not printed.
util::Status Run(Command& cmd, const Args& args) {
  EnsureHelpFlag(cmd);
  Args positional;
  if (cmd.disable_flag_parsing) {
    positional = args;
  } else {
    TARVEX_RETURN_IF_ERROR(ParseFlags(cmd, args, &positional));
    if (cmd.Flags().Lookup("help")->value->String() == "true") {
      cmd.Out() << cmd.HelpText();
      return util::Ok();
    }
  }
  // Checked before a group prints its help, so that a mistyped sub-command
  // is an error rather than a help page.
  if (cmd.args) {
    TARVEX_RETURN_IF_ERROR(cmd.args(cmd, positional));
  } else if (!cmd.run) {
    TARVEX_RETURN_IF_ERROR(NoArgs()(cmd, positional));
  }
  if (!cmd.run) {
    cmd.Out() << cmd.HelpText();
    return util::Ok();
  }
  if (RunFunc* pre = NearestPreRun(cmd)) TARVEX_RETURN_IF_ERROR((*pre)(cmd, positional));
  TARVEX_RETURN_IF_ERROR(CheckRequiredFlags(cmd));
  return cmd.run(cmd, positional);
}

// Whether the words hold -h or --help before any "--".
bool AsksForHelp(const Args& args) {
  for (const auto& s : args) {
    if (s == "--") return false;
    if (s == "-h" || s == "--help" || s.rfind("--help=", 0) == 0) return true;
  }
  return false;
}

}  // namespace

util::Status ParseFlags(Command& cmd, const Args& args, Args* positional) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--") {
      positional->insert(positional->end(), args.begin() + static_cast<long>(i) + 1, args.end());
      return util::Ok();
    }
    if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
      std::string name = s.substr(2);
      if (name[0] == '-' || name[0] == '=') return util::Errorf("bad flag syntax: {}", s);
      size_t eq = name.find('=');
      bool has_value = eq != std::string::npos;
      std::string value = has_value ? name.substr(eq + 1) : "";
      if (has_value) name = name.substr(0, eq);
      Flag* flag = LookupFlag(cmd, name);
      if (flag == nullptr) return util::Errorf("unknown flag: --{}", name);
      if (!has_value) {
        if (flag->value->IsBool()) {
          value = "true";
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return util::Errorf("flag needs an argument: {}", s);
        }
      }
      TARVEX_RETURN_IF_ERROR(SetFlag(*flag, value));
      continue;
    }
    if (s.size() > 1 && s[0] == '-') {
      std::string shorthands = s.substr(1);
      for (size_t k = 0; k < shorthands.size(); ++k) {
        char c = shorthands[k];
        Flag* flag = LookupShorthand(cmd, c);
        // The messages name the shorthands from the failing one on, "-x" of "-ax".
        std::string from_here = "-" + shorthands.substr(k);
        if (flag == nullptr) return util::Errorf("unknown shorthand flag: {} in {}", CharQuote(c), from_here);
        std::string rest = shorthands.substr(k + 1);
        std::string value;
        if (flag->value->IsBool()) {
          if (!rest.empty() && rest[0] == '=') {
            value = rest.substr(1);
            k = shorthands.size();
          } else {
            value = "true";
          }
        } else if (!rest.empty()) {
          value = rest[0] == '=' ? rest.substr(1) : rest;
          k = shorthands.size();
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return util::Errorf("flag needs an argument: {} in {}", CharQuote(c), from_here);
        }
        TARVEX_RETURN_IF_ERROR(SetFlag(*flag, value));
      }
      continue;
    }
    positional->push_back(s);
  }
  return util::Ok();
}

void EnsureHelpFlag(Command& cmd) {
  if (cmd.Flags().Lookup("help") != nullptr) return;
  cmd.Flags().Bool(&cmd.help_requested_, "help", "h", "help for " + cmd.Name());
}

size_t FirstPositional(Command& cmd, const Args& args);

Command* FindChild(const Command& parent, const std::string& name) {
  for (const auto& child : parent.Commands()) {
    if (child->Name() == name) return child.get();
    for (const auto& alias : child->aliases)
      if (alias == name) return child.get();
  }
  return nullptr;
}

Flag* LookupFlag(Command& cmd, const std::string& name) {
  if (Flag* f = cmd.Flags().Lookup(name)) return f;
  for (Command* c = &cmd; c != nullptr; c = c->Parent())
    if (Flag* f = c->PersistentFlags().Lookup(name)) return f;
  return nullptr;
}

Flag* LookupShorthand(Command& cmd, char shorthand) {
  if (Flag* f = cmd.Flags().LookupShorthand(shorthand)) return f;
  for (Command* c = &cmd; c != nullptr; c = c->Parent())
    if (Flag* f = c->PersistentFlags().LookupShorthand(shorthand)) return f;
  return nullptr;
}

size_t FirstPositional(Command& cmd, const Args& args) {
  size_t i = 0;
  while (i < args.size()) {
    const std::string& s = args[i];
    if (s == "--") return std::string::npos;
    if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
      if (s.find('=') == std::string::npos) {
        Flag* f = LookupFlag(cmd, s.substr(2));
        if (f == nullptr || TakesValue(f)) ++i;  // skip the value
      }
      ++i;
      continue;
    }
    if (s.size() == 2 && s[0] == '-') {
      Flag* f = LookupShorthand(cmd, s[1]);
      if (f == nullptr || TakesValue(f)) ++i;
      ++i;
      continue;
    }
    if (s.size() > 1 && s[0] == '-') {
      ++i;
      continue;
    }
    return i;
  }
  return std::string::npos;
}

Command& FindCommand(Command& root, const Args& args, Args* rest) {
  Command* cmd = &root;
  *rest = args;
  // The first word that is neither a flag nor a flag's value names the next
  // command, if any command has that name.
  while (!cmd->disable_flag_parsing) {
    EnsureHelpFlag(*cmd);
    size_t i = FirstPositional(*cmd, *rest);
    if (i == std::string::npos) break;
    Command* child = FindChild(*cmd, (*rest)[i]);
    if (child == nullptr) break;
    rest->erase(rest->begin() + static_cast<long>(i));
    cmd = child;
  }
  return *cmd;
}

util::Status Command::Execute(const Args& args) {
  Command& root = Root();
  AddStandardCommands(root);
  Args rest;
  Command& cmd = FindCommand(root, args, &rest);

  // A root with sub-commands takes no arguments of its own, nor does a group
  // (a command with sub-commands and no run action): the first positional
  // word was meant as a command, and the names near it are suggested.
  bool is_root = &cmd == &root && !cmd.args;
  // A group asked for its help still shows it, whatever follows.
  bool is_group = !cmd.run && HasAvailableSubCommands(cmd) && !AsksForHelp(rest);
  if ((is_root || is_group) && !cmd.Commands().empty() && !cmd.disable_flag_parsing) {
    size_t first = FirstPositional(cmd, rest);
    if (first != std::string::npos) {
      const std::string& word = rest[first];
      util::Error e = util::Errorf("unknown command {} for {}{}", util::GoQuote(word),
                                   util::GoQuote(cmd.CommandPath()), Suggestions(cmd, word));
      // The word is quoted with escapes, so the message can go out as it is.
      cmd.Err() << "Error: " << e.Message() << "\n";
      if (is_root) {
        cmd.Err() << "Run '" << cmd.CommandPath() << " --help' for usage.\n";
      } else if (!cmd.silence_usage && !root.silence_usage) {
        cmd.Err() << cmd.UsageText() << "\n";
      }
      cmd.Err().flush();
      return e;
    }
  }

  util::Status st = Run(cmd, rest);
  if (!st.ok() && AsExitStatus(st.error()) == nullptr) {
    // Messages quote outside text (names, URLs, a server's answer): escaped
    // here, it can neither steer the terminal nor forge further lines.
    cmd.Err() << "Error: " << util::TerminalSafe(st.error().Message()) << "\n";
    if (!cmd.silence_usage && !root.silence_usage) cmd.Err() << cmd.UsageText() << "\n";
    cmd.Err().flush();
    if (cmd.error_exit_status != 1) st = WithExitStatus(st.error(), cmd.error_exit_status);
  }
  cmd.Out().flush();
  return st;
}

}  // namespace tarvex::cli
