#pragma once

// A command tree in the manner kubectl users know: nested commands, flags
// that persist into sub-commands, a pre-run hook that sub-commands inherit,
// argument-count checks, generated help and usage, and the standard "help"
// and "completion" commands.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/completion.h"
#include "cli/flags.h"
#include "util/error.h"

namespace tarvex::cli {

class Command;

using Args = std::vector<std::string>;
using RunFunc = std::function<util::Status(Command& cmd, const Args& args)>;
using ArgsValidator = std::function<util::Status(const Command& cmd, const Args& args)>;

// Argument-count checks with the parser's usual messages.
ArgsValidator NoArgs();
ArgsValidator ExactArgs(size_t n);
ArgsValidator MinimumNArgs(size_t n);
ArgsValidator MaximumNArgs(size_t n);
ArgsValidator RangeArgs(size_t min, size_t max);

class Command {
 public:
  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // "render PATH": the first word is the command's name.
  std::string use;
  std::vector<std::string> aliases;
  std::string short_desc;
  std::string long_desc;
  std::string example;
  bool hidden = false;
  // On failure print only the "Error: " line, not the usage.
  bool silence_usage = false;
  // Hand every argument, flags included, to run unparsed.
  bool disable_flag_parsing = false;
  // The process's exit status after an error of this command (its flags,
  // arguments or run), which is reported as always.
  int error_exit_status = 1;

  // Unset: any arguments are accepted by a command that runs, and a command
  // group (no run action) refuses unknown sub-commands.
  ArgsValidator args;
  // Unset on a group: the group prints its help.
  RunFunc run;
  // Runs before run; the nearest one up the tree is used.
  RunFunc persistent_pre_run;
  // What completion offers for the next positional argument; unset: the
  // sub-commands, or file names for a command without any.
  CompletionFunc valid_args_function;

  FlagSet& Flags() { return flags_; }
  FlagSet& PersistentFlags() { return persistent_flags_; }
  const FlagSet& Flags() const { return flags_; }
  const FlagSet& PersistentFlags() const { return persistent_flags_; }

  Command& AddCommand(std::unique_ptr<Command> child);
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  Command* Parent() const { return parent_; }
  Command& Root();

  std::string Name() const;
  // "tarvexctl manifest render"
  std::string CommandPath() const;
  // The usage line: "tarvexctl manifest render PATH [flags]".
  std::string UseLine() const;

  // A flag of this command or one inherited from a parent's persistent flags.
  Flag* FindFlag(const std::string& name);
  bool FlagChanged(const std::string& name);
  // Sets what completion offers for the value of one of this command's own
  // flags (local or persistent); fails when it has no such flag.
  util::Status RegisterFlagCompletionFunc(const std::string& name, CompletionFunc f);

  // Streams; a command without its own uses its parent's, the root the
  // process's.
  void SetIn(std::istream& in) { in_ = &in; }
  void SetOut(std::ostream& out) { out_ = &out; }
  void SetErr(std::ostream& err) { err_ = &err; }
  std::istream& In() const;
  std::ostream& Out() const;
  std::ostream& Err() const;

  // Full help: description, usage, aliases, examples, sub-commands, flags.
  std::string HelpText();
  // Usage only, as printed after an error.
  std::string UsageText();

  // Runs the command chosen by args (without the program name) on the root.
  // An error is printed as one "Error: " line on the error stream, followed by
  // the usage unless the command is silent on usage, and returned.
  util::Status Execute(const Args& args);

 private:
  friend class Parser;
  friend void EnsureHelpFlag(Command& cmd);
  bool help_requested_ = false;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  FlagSet flags_;
  FlagSet persistent_flags_;
  std::istream* in_ = nullptr;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
};

// Adds the standard "help [command...]" and "completion bash|zsh|fish|powershell"
// commands to a root command. Execute adds them itself when missing.
void AddStandardCommands(Command& root);

}  // namespace tarvex::cli
