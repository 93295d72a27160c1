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

// Starts program with args and copies its output to out and err; returns
// its exit status (128 + signal when a signal ended it).
using ProcessRunner = std::function<util::Result<int>(
    const std::string& program, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)>;

// What runs the external comparison.
struct DiffExecutable {
  ProcessRunner Exec;
  cmd::IOStreams ioStreams;
  bool noColor = false;

  // The arguments diff gets for the pair.
  std::vector<std::string> Arguments(const DiffPair& pair) const;
  // Runs diff: its exit status, or the failure to start it.
  util::Result<int> Run(const DiffPair& pair) const;
};

// Writes the live and then the desired Manifest (secret values masked unless
// show_secrets) into new files "diff-<random>" of the temporary directory,
// readable by the owner only. Failure: "cannot create differ object: %w".
util::Status writeDiffPair(const apis::Manifest& live, const apis::Manifest& desired, bool show_secrets,
                           DiffPair& pair);

struct diffManifestOptions {
  diffManifestOptions(cmd::IOStreams streams, factory::Factory& f)
      : factory(f), streams(streams), diff{nullptr, streams, false} {}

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
  // and no error line (cli::ExitStatus); an interrupt with 128 + signal
  // once the files are gone.
  util::Status Run();
};

std::unique_ptr<cli::Command> NewDiffCommand(std::istream& in, std::ostream& out, std::ostream& err,
                                             factory::Factory& f, cmd::GlobalOptions& g);

}  // namespace tarvex::cmd::manifest
