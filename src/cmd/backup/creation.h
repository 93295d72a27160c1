#pragma once

// What `snapshot backup create` and `snapshot restore create` share: the
// flags of their scope and of the wait, and the submission itself, with
// its progress display, --timeout, Ctrl-C, and the word that a backup or
// restore no longer awaited goes on in the cluster. A creationKind says
// what tells the two apart; each command builds its own handler list.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/interface.h"
#include "cli/command.h"
#include "cli/completion.h"
#include "cmd/backup/progress_line.h"
#include "cmd/backup/util/customvar/optional_bool_ptr.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "util/clock.h"

namespace tarvex::cmd::backup {

struct creationKind {
  const char* noun;       // "backup", as in "backup nightly: InProgress"
  const char* verb;       // "backed up", as in "4/8 items backed up"
  const char* failure;    // put before the client's error: "could not create snapshot"
  const char* submitted;  // "The backup request is submitted successfully"
  // The help texts of the scope flags.
  const char* excludeNamespacesHelp;
  const char* excludeNamespacesShort;  // "" for none
  const char* includeNamespacesHelp;
  const char* excludeResourcesHelp;
  const char* includeResourcesHelp;
  const char* waitHelp;
};

// What the client's wait is handed.
struct waitSettings {
  tarvex::backup::ProgressFunc progress;
  std::chrono::nanoseconds timeout{};
  std::shared_ptr<tarvex::backup::WaitInterrupt> interrupt;
};

// The handler that hands the client's wait its settings, for the option
// record of either call (createOption, restoreOption).
template <class Option>
std::function<void(Option&)> waitHandler(const waitSettings& w) {
  return [w](Option& o) {
    o.progress = w.progress;
    o.timeout = w.timeout;
    o.interrupt = w.interrupt;
  };
}

struct creationOptions {
  creationOptions(cmd::IOStreams s, factory::Factory& f, const creationKind& k)
      : streams(s), factory(f), kind(k) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  const creationKind& kind;
  std::string name;
  std::string namespace_ = "velero";
  bool wait = false;
  std::chrono::nanoseconds timeout{};  // of the wait; zero: no bound
  std::vector<std::string> excludeNamespaces;
  std::vector<std::string> includeNamespaces;
  std::vector<std::string> excludeResources;
  std::vector<std::string> includeResources;
  customvar::OptionalBoolPtr includeClusterResources;
  // Seams for the progress display.
  std::function<bool(const std::ostream&)> errIsTerminal = isTerminal;
  util::Clock* clock = &util::SystemClock();

  util::Status Complete(const cli::Args& args);
  // Runs create with what the wait needs, then writes the confirmation. A
  // wait that ends before Velero is done (--timeout, a refused watch,
  // Ctrl-C) says how to follow what goes on in the cluster; Ctrl-C ends
  // with the status of the signal and no error line.
  util::Status Submit(const std::function<util::Status(const waitSettings&)>& create);
};

// Adds --namespace, --wait, --timeout and the four scope lists (hidden
// where the commands hide them).
void addCreationFlags(cli::FlagSet& flags, creationOptions& o);

// The command of a creation body: its use line and texts, exactly one NAME
// (a new one: nothing to complete), the flags every creation takes, and the
// run action (Complete, then Run). The caller adds the command's own flags.
template <class Options>
std::unique_ptr<cli::Command> newCreationCommand(std::shared_ptr<Options> o, std::string use,
                                                 const char* short_desc, const char* long_desc) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = std::move(use);
  cmd->short_desc = short_desc;
  cmd->long_desc = long_desc;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  addCreationFlags(cmd->Flags(), *o);
  cmd->valid_args_function = cli::NoFileCompletions;
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    return o->Run();
  };
  return cmd;
}

// "tarvexctl snapshot backup describe NAME", with -n NS outside "velero".
std::string describeCommandLine(const std::string& noun, const std::string& name, const std::string& ns);

}  // namespace tarvex::cmd::backup
