#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "apis/manifest.h"
#include "cli/command.h"
#include "cmd/manifest/manifest_loader.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"
#include "util/process.h"

namespace tarvex::cmd::manifest {

// One side of a comparison: the temporary file (written and closed) and the
// Manifest written into it.
struct DiffElement {
  std::string File;
  const apis::Manifest* Manifest = nullptr;
};

// The live side (From) and the desired side (To). Both files are removed
// when the pair goes, whatever happened.
struct DiffPair {
  DiffElement From;
  DiffElement To;

  DiffPair() = default;
  DiffPair(const DiffPair&) = delete;
  DiffPair& operator=(const DiffPair&) = delete;
  ~DiffPair();
};

// Runs a child process to its end (util::RunProcess unless a test says
// otherwise).
using ProcessRunner = std::function<util::Result<util::ExitStatus>(const util::ProcessSpec& spec)>;

// What runs the external comparison.
struct DiffExecutable {
  ProcessRunner Exec;
  cmd::IOStreams ioStreams;
  bool noColor = false;

  // The arguments diff gets for the pair.
  std::vector<std::string> Arguments(const DiffPair& pair) const;
  // Runs diff with no input, its output on the command's streams and an
  // interrupt passed on to it: its exit status, or the failure to start it.
  util::Result<util::ExitStatus> Run(const DiffPair& pair) const;
};

// Writes the live and then the desired Manifest (secret values masked unless
// show_secrets) into new files "diff-<random>" of the temporary directory,
// readable by the owner only. Failure: "cannot create differ object: %w".
util::Status writeDiffPair(const apis::Manifest& live, const apis::Manifest& desired, bool show_secrets,
                           DiffPair& pair);

struct diffManifestOptions {
  diffManifestOptions(cmd::IOStreams streams, factory::Factory& f)
      : factory(f), streams(streams), diff{util::RunProcess, streams, false} {}

  manifestLoaderOptions loader = newManifestLoaderOptions();
  factory::Factory& factory;
  cmd::IOStreams streams;
  extensions::ObserverGetter observerGetter;
  DiffExecutable diff;
  bool showSecrets = false;
  std::string filePath;  // --dependencies
  std::string path;      // the configuration file, the one argument

  util::Status Complete(const cli::Args& args);
  // Success when the Manifests agree; differences end with exit status 1
  // and no error line (cli::ExitStatus); an interrupt, or a reader of the
  // output that went away, with 128 + signal once the files are gone. The
  // command's errors end the process with 2.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewDiffCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                             cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::manifest
