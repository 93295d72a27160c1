#include "cmd/manifest/diff.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "apis/manifest_encoding.h"
#include "cli/exit_status.h"
#include "cmd/manifest/live_manifest.h"
#include "cmd/manifest/secret_mask.h"
#include "encoding/yaml_writer.h"
#include "util/interrupt_hold.h"
#include "util/os_error.h"

namespace tarvex::cmd::manifest {
namespace {

constexpr char kDiffShort[] =
    "Load the configuration provided as argument, and compare it to the configuration found live in the "
    "cluster.";

constexpr char kDiffLong[] = R"(
        Diff configurations specified by file name between the current cluster
        configuration, and the configuration as it would be if applied.

        The output is always YAML.

        By default, the "diff" command available in your path will be
        run with the "-u" (unified diff), "-N" (treat absent files as empty) options, and 
        "--color" (color output). Add the "--no-color" flag to disable color output.

        Exit status:
         0
        No differences were found.
         1
        Differences were found.
         >1
        tarvexctl or diff failed with an error.
)";

constexpr char kDiffExample[] = R"(
        # Diff manifest found in input.json
        tarvexctl manifest diff input.json
        
        # Diff manifest found in input.json, using the configuration found in cluster.kubeconfig
        tarvexctl manifest diff input.json --kubeconfig cluster.kubeconfig
)";

// $TMPDIR, else /tmp, as os.TempDir gives it: a TMPDIR that is no
// directory is reported rather than replaced.
std::string temporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string("/tmp");
}

// A new file "diff-<random>" holding text, closed; its path goes into file
// as soon as it exists, so that the caller removes it on every path.
util::Status writeTempFile(const std::string& text, std::string& file) {
  const std::string dir = temporaryDirectory();
  std::string name = dir + "/diff-XXXXXX";  // mkstemp replaces exactly six
  int fd = ::mkstemp(name.data());          // 0600, a random part that is new
  if (fd < 0) {
    // Worded as Go's os.CreateTemp words it: the pattern, the errno in lower case.
    return util::Wrapf(util::PathError("createtemp", dir + "/diff-*", errno),
                       "cannot create temporary file: {}");
  }
  file = name;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return util::Wrapf(util::PathError("write", name, e), "cannot write manifest content: {}");
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    return util::Wrapf(util::PathError("close", name, errno), "cannot write manifest content: {}");
  }
  return util::Ok();
}

// The process's own standard stream goes to diff as it is, as Go's os/exec
// passes an *os.File: diff then sees the terminal, and "--color" (which
// colours only there) works. Any other stream gets diff's output copied in.
util::ProcessOutput outputFor(std::ostream& stream, std::ostream& own) {
  if (&stream != &own) return util::ProcessOutput::Stream(stream);
  stream.flush();
  return util::ProcessOutput::Inherit();
}

std::string manifestYAML(const encoding::Node& tree) {
  return encoding::ToYAML(tree, {.indent_sequences = true});
}

}  // namespace

DiffPair::~DiffPair() {
  for (const std::string& f : {From.File, To.File}) {
    if (!f.empty()) ::unlink(f.c_str());
  }
}

util::Status writeDiffPair(const apis::Manifest& live, const apis::Manifest& desired, bool show_secrets,
                           DiffPair& pair) {
  encoding::Node from = apis::ManifestToYAMLNode(live);
  encoding::Node to = apis::ManifestToYAMLNode(desired);
  if (!show_secrets) maskSecrets(from, to);
  pair.From.Manifest = &live;
  pair.To.Manifest = &desired;
  if (auto s = writeTempFile(manifestYAML(from), pair.From.File); !s.ok()) {
    return util::Wrapf(s.error(), "cannot create differ object: {}");
  }
  if (auto s = writeTempFile(manifestYAML(to), pair.To.File); !s.ok()) {
    return util::Wrapf(s.error(), "cannot create differ object: {}");
  }
  return util::Ok();
}

std::vector<std::string> DiffExecutable::Arguments(const DiffPair& pair) const {
  std::vector<std::string> args{"-u", "-N", "--label", "live", "--label", "new"};
  if (!noColor) args.push_back("--color");
  args.push_back(pair.From.File);
  args.push_back(pair.To.File);
  return args;
}

util::Result<util::ExitStatus> DiffExecutable::Run(const DiffPair& pair) const {
  util::ProcessSpec spec;
  spec.Program = "diff";
  spec.Args = Arguments(pair);
  spec.Stdin = util::ProcessInput::Null();
  spec.Stdout = outputFor(ioStreams.Out, std::cout);
  spec.Stderr = outputFor(ioStreams.Err, std::cerr);
  spec.ForwardSignals = true;
  return Exec(spec);
}

util::Status diffManifestOptions::Complete(const cli::Args& args) {
  path = args.at(0);
  if (!filePath.empty()) loader.depsLoader = std::make_shared<deps::FileDependencyGraph>(filePath);
  return util::Ok();
}

util::Status diffManifestOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto manifests, loadDesiredAndLive(loader, factory, observerGetter, path));

  util::Result<util::ExitStatus> status = util::ExitStatus{};
  int interrupted = 0;
  {
    // From the first file on, an interrupt waits until the files are gone.
    util::InterruptHold hold;
    DiffPair pair;
    TARVEX_RETURN_IF_ERROR(writeDiffPair(manifests.live, manifests.desired, showSecrets, pair));
    if (util::InterruptHold::Received() == 0) status = diff.Run(pair);
    interrupted = util::InterruptHold::Received();
    if (status.ok() && status->Interrupted != 0) interrupted = status->Interrupted;
  }
  // Interrupted: the files are gone; end as a process the signal ended.
  if (interrupted != 0) return cli::NewExitStatus(128 + interrupted);
  if (!status.ok()) return util::Wrapf(status.error(), "failed to run \"diff\": {}");
  if (status->Success()) return util::Ok();
  if (status->Signal == 0 && status->Code == 1) return cli::NewExitStatus(1);
  // The reader of the output went away (diff ... | head): nothing is wrong
  // to report, and the shell sees the status of a writer to a closed pipe.
  if (status->Signal == SIGPIPE) return cli::NewExitStatus(128 + SIGPIPE);
  return util::Wrapf(util::Error::New(status->String()), "failed to run \"diff\": {}");
}

std::unique_ptr<cli::Command> NewDiffCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                             cmd::GlobalOptions&) {
  auto o = std::make_shared<diffManifestOptions>(streams, f);
  o->observerGetter = [](const std::string& name) { return extensions::GetObserver(name); };

  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "diff PATH";
  cmd->short_desc = kDiffShort;
  cmd->long_desc = kDiffLong;
  cmd->example = kDiffExample;
  cmd->args = cli::ExactArgs(1);
  cmd->silence_usage = true;
  // 1 says "differences found" only, as with diff and kubectl diff.
  cmd->error_exit_status = 2;
  cmd->Flags().String(&o->filePath, "dependencies", "", "mandatory path to dependencies graph file");
  cmd->Flags().Bool(&o->diff.noColor, "no-color", "", "disable color output");
  cmd->Flags().Bool(
      &o->showSecrets, "show-secrets", "",
      "if true, write connection strings and keys into the compared files instead of masking them");
  cmd->run = [o](cli::Command&, const cli::Args& args) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Complete(args));
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::manifest
