// The "help" and "completion" commands every kubectl-family tool has, and
// the hidden "__complete" command that the completion scripts call.

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "cli/command.h"
#include "cli/command_internal.h"
#include "cli/completion_scripts.h"
#include "util/os_error.h"

namespace tarvex::cli {
namespace {

std::unique_ptr<Command> NewHelpCommand(Command& root) {
  auto cmd = std::make_unique<Command>();
  cmd->use = "help [command]";
  cmd->short_desc = "Help about any command";
  cmd->long_desc = "Help provides help for any command in the application.\nSimply type " + root.Name() +
                   " help [path to command] for full details.";
  cmd->run = [](Command& self, const Args& args) -> util::Status {
    Command& root = self.Root();
    Command* target = &root;
    for (const auto& word : args) {
      Command* child = FindChild(*target, word);
      if (child == nullptr) break;
      target = child;
    }
    // Words past a known command are that command's arguments, so
    // "help manifest extra" shows the manifest help; only a first word that
    // names no command is an unknown topic.
    if (target == &root && !args.empty()) {
      std::string topic = "[";
      for (size_t i = 0; i < args.size(); ++i) topic += (i > 0 ? " `" : "`") + args[i] + "`";
      self.Err() << "Unknown help topic " << topic << "]\n" << root.UsageText();
      return util::Ok();
    }
    target->Out() << target->HelpText();
    return util::Ok();
  };
  return cmd;
}

std::unique_ptr<Command> NewShellCommand(const std::string& shell,
                                         std::string (*script)(const std::string&)) {
  auto cmd = std::make_unique<Command>();
  cmd->use = shell;
  cmd->short_desc = "Generate the autocompletion script for " + shell;
  cmd->args = NoArgs();
  // A script cut short by a full disk would load half a function into the
  // shell, so the failure has to reach the exit status.
  cmd->silence_usage = true;
  cmd->run = [script](Command& self, const Args&) -> util::Status {
    std::string text = script(self.Root().Name());
    errno = 0;
    self.Out().write(text.data(), static_cast<std::streamsize>(text.size()));
    self.Out().flush();
    if (self.Out()) return util::Ok();
    int err = errno != 0 ? errno : EIO;
    self.Out().clear();
    return util::PathError("write", "/dev/stdout", err);
  };
  return cmd;
}

std::unique_ptr<Command> NewCompletionCommand(Command& root) {
  auto cmd = std::make_unique<Command>();
  cmd->use = "completion";
  cmd->short_desc = "Generate the autocompletion script for the specified shell";
  cmd->long_desc = "Generate the autocompletion script for " + root.Name() +
                   " for the specified shell.\nSee each sub-command's help for details on how to use the "
                   "generated script.";
  cmd->args = NoArgs();
  auto bash = NewShellCommand("bash", BashCompletionScript);
  bash->long_desc =
      "Generate the autocompletion script for the bash shell.\n\nTo load completions in your "
      "current shell session:\n\n\tsource <(" +
      root.Name() + " completion bash)\n";
  cmd->AddCommand(std::move(bash));
  auto zsh = NewShellCommand("zsh", ZshCompletionScript);
  zsh->long_desc =
      "Generate the autocompletion script for the zsh shell.\n\nTo load completions in your "
      "current shell session:\n\n\tsource <(" +
      root.Name() + " completion zsh)\n";
  cmd->AddCommand(std::move(zsh));
  auto fish = NewShellCommand("fish", FishCompletionScript);
  fish->long_desc =
      "Generate the autocompletion script for the fish shell.\n\nTo load completions in your "
      "current shell session:\n\n\t" +
      root.Name() + " completion fish | source\n";
  cmd->AddCommand(std::move(fish));
  auto ps = NewShellCommand("powershell", PowerShellCompletionScript);
  ps->long_desc =
      "Generate the autocompletion script for powershell.\n\nTo load completions in your current "
      "shell session:\n\n\t" +
      root.Name() + " completion powershell | Out-String | Invoke-Expression\n";
  cmd->AddCommand(std::move(ps));
  return cmd;
}

std::unique_ptr<Command> NewCompleteCommand() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "__complete [command-line]";
  cmd->short_desc = "Request shell completion choices for the specified command-line";
  cmd->hidden = true;
  cmd->disable_flag_parsing = true;
  cmd->run = [](Command& self, const Args& words) -> util::Status {
    Completions found = CompleteLine(self.Root(), words);
    for (const auto& line : found.Candidates) self.Out() << line << "\n";
    // The last line tells the script what to do with them (the directive).
    self.Out() << ":" << found.Directive << "\n";
    return util::Ok();
  };
  return cmd;
}

}  // namespace

void AddStandardCommands(Command& root) {
  if (FindChild(root, "help") == nullptr) root.AddCommand(NewHelpCommand(root));
  if (FindChild(root, "completion") == nullptr) root.AddCommand(NewCompletionCommand(root));
  if (FindChild(root, "__complete") == nullptr) root.AddCommand(NewCompleteCommand());
}

Completions CompleteLine(Command& root, const Args& words) {
  Args typed(words.begin(), words.empty() ? words.end() : words.end() - 1);
  std::string current = words.empty() ? "" : words.back();
  Args rest;
  Command& cmd = FindCommand(root, typed, &rest);
  EnsureHelpFlag(cmd);
  Completions result;
  std::vector<std::string>& out = result.Candidates;

  // The words typed so far are parsed as a run would parse them, so that the
  // flags already given are known and the arguments counted; a word the
  // parser refuses leaves what it parsed before.
  Args positional;
  bool flags_ended = cmd.disable_flag_parsing || std::find(rest.begin(), rest.end(), "--") != rest.end();
  if (!cmd.disable_flag_parsing) (void)ParseFlags(cmd, rest, &positional);

  // Flags already given are offered again only when they add up (lists).
  auto flag_candidates = [&](const std::string& prefix) {
    std::vector<const Flag*> flags = LocalFlags(cmd);
    auto inherited = InheritedFlags(cmd);
    flags.insert(flags.end(), inherited.begin(), inherited.end());
    std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
    for (const Flag* f : flags) {
      if (f->hidden || (f->changed && !f->value->IsList())) continue;
      std::string name = "--" + f->name;
      if (name.rfind(prefix, 0) == 0) out.push_back(name + "\t" + f->usage);
      if (!f->shorthand.empty() && ("-" + f->shorthand).rfind(prefix, 0) == 0)
        out.push_back("-" + f->shorthand + "\t" + f->usage);
    }
    result.Directive = ShellCompDirectiveNoFileComp;
  };

  // A value for the flag before the current word, or after "--flag=": what
  // its completion function offers, else its fixed choices.
  auto value_candidates = [&](Flag* flag, const std::string& prefix, const std::string& typed_value) {
    if (flag->completion) {
      Completions found = flag->completion(cmd, positional, typed_value);
      for (const auto& c : found.Candidates) out.push_back(prefix + c);
      result.Directive = found.Directive;
      return;
    }
    for (const auto& choice : flag->value->Choices())
      if (choice.rfind(typed_value, 0) == 0) out.push_back(prefix + choice);
    if (!flag->value->Choices().empty()) result.Directive = ShellCompDirectiveNoFileComp;
  };

  if (!typed.empty() && !flags_ended) {
    const std::string& prev = typed.back();
    Flag* flag = nullptr;
    if (prev.size() > 2 && prev.compare(0, 2, "--") == 0 && prev.find('=') == std::string::npos)
      flag = LookupFlag(cmd, prev.substr(2));
    else if (prev.size() == 2 && prev[0] == '-')
      flag = LookupShorthand(cmd, prev[1]);
    if (flag != nullptr && !flag->value->IsBool()) {
      value_candidates(flag, "", current);
      return result;
    }
  }
  if (!flags_ended && current.size() > 2 && current.compare(0, 2, "--") == 0 &&
      current.find('=') != std::string::npos) {
    size_t eq = current.find('=');
    if (Flag* flag = LookupFlag(cmd, current.substr(2, eq - 2)))
      value_candidates(flag, current.substr(0, eq + 1), current.substr(eq + 1));
    return result;
  }
  if (!flags_ended && !current.empty() && current[0] == '-') {
    flag_candidates(current);
    return result;
  }

  // "help WORDS" completes the names of the commands it would describe.
  Command* parent = &cmd;
  if (cmd.Name() == "help" && cmd.Parent() == &root) {
    parent = &root;
    for (const auto& word : positional) {
      parent = FindChild(*parent, word);
      if (parent == nullptr) return result;
    }
    result.Directive = ShellCompDirectiveNoFileComp;
  } else if (cmd.valid_args_function && cmd.Commands().empty()) {
    return cmd.valid_args_function(cmd, positional, current);
  } else if (!positional.empty()) {
    // A sub-command cannot follow a command's arguments.
    return result;
  }
  std::vector<const Command*> children;
  for (const auto& child : parent->Commands())
    if (IsAvailableCommand(*child) || child->Name() == "help") children.push_back(child.get());
  std::sort(children.begin(), children.end(),
            [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  for (const Command* child : children)
    if (child->Name().rfind(current, 0) == 0) out.push_back(child->Name() + "\t" + child->short_desc);
  if (!children.empty()) result.Directive = ShellCompDirectiveNoFileComp;
  return result;
}

std::vector<std::string> Complete(Command& root, const Args& words, bool* no_file) {
  Completions found = CompleteLine(root, words);
  *no_file = (found.Directive & ShellCompDirectiveNoFileComp) != 0;
  return found.Candidates;
}

}  // namespace tarvex::cli
