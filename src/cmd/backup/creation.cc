#include "cmd/backup/creation.h"

#include <signal.h>

#include "backup/errors.h"
#include "cli/exit_status.h"
#include "cmd/backup/interrupt_watch.h"
#include "util/duration.h"

namespace tarvex::cmd::backup {
namespace bk = tarvex::backup;

std::string describeCommandLine(const std::string& noun, const std::string& name, const std::string& ns) {
  std::string line = "tarvexctl snapshot " + noun + " describe " + name;
  if (!ns.empty() && ns != "velero") line += " -n " + ns;
  return line;
}

util::Status creationOptions::Complete(const cli::Args& args) {
  name = args[0];
  // 0 already means no bound; a negative value is a slip, not a wish to
  // wait for ever. Refused before anything is created.
  if (timeout < std::chrono::nanoseconds::zero())
    return util::Errorf("--timeout must be 0s (no bound) or more, not {}", util::FormatDuration(timeout));
  return util::Ok();
}

util::Status creationOptions::Submit(const std::function<util::Status(const waitSettings&)>& create) {
  const std::string what = std::string(kind.noun) + " " + name;
  waitDisplay display(wait, streams.Err, errIsTerminal, what, kind.verb, *clock);
  waitSettings settings{display.Func(), timeout, nullptr};
  std::optional<interruptWatch> interrupts;
  if (wait) {
    settings.interrupt = std::make_shared<bk::WaitInterrupt>();
    interrupts.emplace(settings.interrupt);
  }
  auto created = create(settings);
  const int signal = interrupts ? interrupts->Received() : 0;
  interrupts.reset();
  display.Clear();
  const std::string goesOn = fmt::format("{} goes on in the cluster; follow it with: {}", what,
                                         describeCommandLine(kind.noun, name, namespace_));
  if (!created.ok() && created.error().Is(bk::ErrWaitInterrupted())) {
    streams.Err << goesOn << "\n" << std::flush;
    return cli::NewExitStatus(128 + (signal != 0 ? signal : SIGINT));
  }
  if (!created.ok()) {
    std::string text = fmt::format("{}: {}", kind.failure, created.error().Message());
    if (created.error().Is(bk::ErrWaitTimedOut()) || created.error().Is(bk::ErrWaitRefused()))
      text += "; " + goesOn;
    return util::WrapText(created.error(), text);
  }
  streams.Out << kind.submitted << std::flush;
  return util::Ok();
}

void addCreationFlags(cli::FlagSet& flags, creationOptions& o) {
  const creationKind& k = o.kind;
  flags.String(&o.namespace_, "namespace", "n", "namespace scope for the backups (default velero)");
  flags.Bool(&o.wait, "wait", "w", k.waitHelp);
  flags.Duration(
      &o.timeout, "timeout", "",
      fmt::format("with --wait, how long to wait at most (0: no bound); the {} goes on in the cluster "
                  "after it",
                  k.noun));
  flags.StringSlice(&o.excludeNamespaces, "exclude-namespaces", k.excludeNamespacesShort,
                    k.excludeNamespacesHelp);
  flags.StringSlice(&o.includeNamespaces, "include-namespaces", "", k.includeNamespacesHelp);
  flags.StringSlice(&o.excludeResources, "exclude-resources", "", k.excludeResourcesHelp);
  flags.StringSlice(&o.includeResources, "include-resources", "", k.includeResourcesHelp);
  for (const char* hidden :
       {"namespace", "exclude-namespaces", "include-namespaces", "exclude-resources", "include-resources"})
    flags.MarkHidden(hidden);
}

}  // namespace tarvex::cmd::backup
