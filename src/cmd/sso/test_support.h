#pragma once

// Shared by the tests of the sso commands: a private temporary directory,
// random sources under the test's control, and a runner that executes the
// sso group in-process under a root command.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmd/sso/generate_connector.h"
#include "cmd/sso/generate_overlays.h"
#include "cmd/sso/generate_rbac.h"
#include "cmd/sso/rand_secret.h"
#include "factory/client_factory.h"
#include "support/files.h"
#include "support/run_command.h"

namespace tarvex::cmd::sso::testing {

using tarvex::testing::TempDir;

inline std::string ReadAll(const std::filesystem::path& p) { return tarvex::testing::ReadFile(p.string()); }

inline unsigned Mode(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Every file and directory under root, relative to it, sorted.
inline std::vector<std::string> Tree(const std::filesystem::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    out.push_back(std::filesystem::relative(it->path(), root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The real factory, whose connection fails the test when it is made: the
// sso commands must not ask for any client.
class NoClusterFactory : public factory::ClientFactory {
 public:
  NoClusterFactory() : ClientFactory(options_) {
    SetKubeClientMaker(
        [](const std::string&, const std::string&) -> util::Result<std::shared_ptr<kube::Client>> {
          ADD_FAILURE() << "the sso commands asked for a cluster connection";
          return util::Error::New("no cluster in this test");
        });
  }

 private:
  static inline const factory::Options options_{};
};

// Hands out the given bytes in a cycle.
class CycleSource : public RandomSource {
 public:
  explicit CycleSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  util::Status Fill(std::span<uint8_t> out) override {
    for (auto& b : out) b = bytes_[next_++ % bytes_.size()];
    return util::Ok();
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t next_ = 0;
};

class FailingSource : public RandomSource {
 public:
  util::Status Fill(std::span<uint8_t>) override {
    return util::Error::New("getrandom: function not implemented");
  }
};

using Outcome = tarvex::testing::CommandRun;

// Runs "tarvexctl sso ARGS..." with the three commands of the group; random
// replaces the secure source of generate-overlays when given.
inline Outcome RunSSO(const cli::Args& args, std::shared_ptr<RandomSource> random = nullptr) {
  NoClusterFactory f;
  auto group = [&random](const cmd::IOStreams& streams, factory::Factory& f, GlobalOptions& g) {
    auto sso = std::make_unique<cli::Command>();
    sso->use = "sso";
    sso->AddCommand(NewGenConnectorCommand(streams, f, g));
    sso->AddCommand(NewGenRBACCommand(streams, f, g));
    sso->AddCommand(NewGenOverlaysCommand(streams, f, g, std::move(random)));
    return sso;
  };
  cli::Args full = {"sso"};
  full.insert(full.end(), args.begin(), args.end());
  return tarvex::testing::RunCommand(group, f, full, {.silenceUsage = true});
}

}  // namespace tarvex::cmd::sso::testing
