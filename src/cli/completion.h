#pragma once

// What a command offers while a shell completes its line, in the words of
// the hidden "__complete" command that the completion scripts call: one
// candidate a line ("value" or "value\tdescription"), then ":" and the
// directive, a sum of the flags below (the values cobra's scripts read).

#include <functional>
#include <string>
#include <vector>

namespace tarvex::cli {

class Command;

enum ShellCompDirective : unsigned {
  // Offer the candidates; with none, the shell falls back to file names.
  ShellCompDirectiveDefault = 0,
  // Something failed: the shell offers nothing, not even file names.
  ShellCompDirectiveError = 1,
  // No blank after the completed word.
  ShellCompDirectiveNoSpace = 2,
  // Never fall back to file names.
  ShellCompDirectiveNoFileComp = 4,
  ShellCompDirectiveFilterFileExt = 8,
  ShellCompDirectiveFilterDirs = 16,
  ShellCompDirectiveKeepOrder = 32,
};

struct Completions {
  std::vector<std::string> Candidates;
  unsigned Directive = ShellCompDirectiveDefault;
};

// Offers what fits to_complete, given the command's positional arguments
// typed so far (its flags are already parsed into their variables). It runs
// while the user waits at the prompt: it must not ask anything, and should
// answer NoFileComp with no candidates when it cannot find out.
using CompletionFunc = std::function<Completions(Command& cmd, const std::vector<std::string>& args,
                                                 const std::string& to_complete)>;

// Nothing to offer, and no file names either.
inline Completions NoCompletions() { return {{}, ShellCompDirectiveNoFileComp}; }

// A CompletionFunc for an argument that is a new name (nothing to offer) or
// any other word that is not a file, as cobra's NoFileCompletions.
inline Completions NoFileCompletions(Command&, const std::vector<std::string>&, const std::string&) {
  return NoCompletions();
}

// The names that begin with prefix, in the order given, leaving out those in
// skip (arguments already typed); never file names.
Completions NamesWithPrefix(const std::vector<std::string>& names, const std::string& prefix,
                            const std::vector<std::string>& skip = {});

}  // namespace tarvex::cli
