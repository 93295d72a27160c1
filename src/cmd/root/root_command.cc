#include "cmd/root/root_command.h"

#include <chrono>
#include <ostream>

#include "cli/exit_status.h"
#include "cmd/root/context_completion.h"
#include "cmd/root/groups.h"
#include "cmd/root/logging.h"
#include "cmd/util/iostreams.h"
#include "factory/client_factory.h"

namespace tarvex::cmd {
namespace {

constexpr char kRootShort[] = "Controls the Tarvex Ferro Suite deployment";

// How long each step of a completion's request to the cluster may take: the
// user waits at the prompt, and a cluster out of reach offers nothing.
constexpr std::chrono::milliseconds kCompletionRequestTimeout{2000};

// The hidden command the shells' completion scripts run.
bool IsCompletionRequest(cli::Command& cmd) {
  return cmd.Parent() == &cmd.Root() && cmd.Name() == "__complete";
}

// What the root command owns for the life of the process: the options the
// global flags fill and the one client factory every group shares.
struct RootState {
  GlobalOptions global;
  factory::Options factory_options;
  std::unique_ptr<factory::ClientFactory> factory;
  bool version = false;
};

}  // namespace

std::unique_ptr<cli::Command> NewRootCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                             std::string_view only_group) {
  auto state = std::make_shared<RootState>();
  state->factory = std::make_unique<factory::ClientFactory>(state->factory_options);

  auto root = std::make_unique<cli::Command>();
  root->use = "tarvexctl";
  root->short_desc = kRootShort;
  root->SetIn(in);
  root->SetOut(out);
  root->SetErr(err);
  root->persistent_pre_run = [state, &err](cli::Command& cmd, const cli::Args&) {
    if (IsCompletionRequest(cmd)) {
      // Nothing may reach the terminal while the shell completes a line.
      static std::ostream nowhere(nullptr);
      state->factory_options.RequestTimeout = kCompletionRequestTimeout;
      return initLogging(nowhere, GlobalOptions{});
    }
    return initLogging(err, state->global);
  };
  // The state lives as long as the command tree: the run action holds it.
  root->run = [state](cli::Command& cmd, const cli::Args&) -> util::Status {
    cmd.Out() << cmd.HelpText();
    return util::Ok();
  };

  root->Flags().Bool(&state->version, "version", "v", "version for tarvexctl");
  auto& pf = root->PersistentFlags();
  pf.String(&state->global.LogLevel, "log-level", "", "set log level. one of [debug,info,warn,error]");
  pf.String(&state->global.LogFormat, "log-format", "", "log format. one of [text,json]");
  pf.String(&state->factory_options.KubeConfigPath, "kubeconfig", "",
            "kubectl configuration file (default: ~/.kube/config)");
  pf.String(&state->factory_options.KubeContext, "context", "", "name of the kubeconfig context to use");
  (void)root->RegisterFlagCompletionFunc("context", CompleteContextNames(state->factory_options));

  AddCommandGroups(*root, IOStreams{in, out, err}, *state->factory, state->global, only_group);
  return root;
}

int Main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  cli::Args args(argv + 1, argv + argc);
  const std::string_view group = RequestedGroup(args);
  if (GroupNeedsHandlers(group)) {
    util::Status registered = RegisterHandlers();
    if (!registered.ok()) {
      err << registered.error().Message() << "\n";
      return 1;
    }
  }
  auto root = NewRootCommand(in, out, err, group);
  return cli::ProcessExitCode(root->Execute(args));
}

}  // namespace tarvex::cmd
