#pragma once

// The one body of `snapshot delete` and `snapshot restore delete`: names or
// --all, a question unless --force, one client call, one confirmation. What
// tells the two apart (the nouns of their texts and the call) is a
// deletionKind.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/interface.h"
#include "cli/command.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

struct deletionKind {
  const char* use;
  const char* shortDesc;
  const char* longDesc;  // empty for none
  const char* namespaceHelp;
  const char* allHelp;
  const char* forceHelp;
  // The error when names and --all come together, or neither.
  const char* argumentRule;
  const char* question;
  // Put before the client's error: "could not delete backup".
  const char* failure;
  // Asks the client to delete the named ones, or every one with all.
  std::function<util::Status(tarvex::backup::Interface& client, bool all,
                             const std::vector<std::string>& names)>
      call;
};

struct deletionOptions {
  deletionOptions(cmd::IOStreams s, factory::Factory& f, const deletionKind& k, std::string ns)
      : streams(s), factory(f), kind(k), namespace_(std::move(ns)) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  const deletionKind& kind;
  std::string namespace_;  // empty: the client's own ("velero")
  bool all = false;
  bool force = false;
  std::vector<std::string> names;

  util::Status Complete(const cli::Args& args);
  // Names or --all, exactly one of them.
  util::Status Validate();
  util::Status Run();
};

// The command over the options record o, which it shares with its run action.
std::unique_ptr<cli::Command> newDeletionCommand(std::shared_ptr<deletionOptions> o);

}  // namespace tarvex::cmd::backup
