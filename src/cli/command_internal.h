#pragma once

// Pieces shared by the parser, help and completion; not for commands.

#include <vector>

#include "cli/command.h"

namespace tarvex::cli {

// Adds "-h, --help" to a command's own flags once.
void EnsureHelpFlag(Command& cmd);

bool IsAvailableCommand(const Command& c);
bool HasAvailableSubCommands(const Command& c);

// A command's own flags (local and persistent) and those it inherits from
// its parents' persistent flags.
std::vector<const Flag*> LocalFlags(const Command& c);
std::vector<const Flag*> InheritedFlags(const Command& c);

// The sub-command named name or one of its aliases, or nullptr.
Command* FindChild(const Command& parent, const std::string& name);

// The flag a command accepts under a long name or one-letter shorthand,
// looking through its own and its parents' persistent flags.
Flag* LookupFlag(Command& cmd, const std::string& name);
Flag* LookupShorthand(Command& cmd, char shorthand);

// Parses the flags in args for cmd; the other words are its positional
// arguments, and every word after "--" is one.
util::Status ParseFlags(Command& cmd, const Args& args, Args* positional);

// Finds the command that args name, and the args left for it.
Command& FindCommand(Command& root, const Args& args, Args* rest);

// Completion candidates for the words typed so far; the last word is the one
// being completed. Each candidate is "value" or "value\tdescription".
Completions CompleteLine(Command& root, const Args& words);
// The same candidates; no_file: whether the shell must not offer file names.
std::vector<std::string> Complete(Command& root, const Args& words, bool* no_file);

}  // namespace tarvex::cli
