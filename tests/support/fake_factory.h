#pragma once

// A client factory for command tests: each client is set by the test (a
// client, or the error its construction would give), and asking for one the
// test did not set is a test failure that names the client, instead of a
// stub every test writes again for each method.
//
//   testing::FakeFactory f("the registry commands");
//   f.registry.Set(client);             // or f.registry.Fail(error)
//   ... run the command ...
//   EXPECT_EQ(f.registry.asked, 1);

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "factory/factory.h"
#include "util/error.h"

namespace tarvex::testing {

// One client the factory hands out: unset, a client, or an error.
template <class T>
struct FakeClient {
  void Set(std::shared_ptr<T> client) { answer.emplace(std::move(client)); }
  void Fail(util::Error error) { answer.emplace(std::move(error)); }
  void Fail(std::string text) { Fail(util::Error::New(std::move(text))); }

  std::optional<util::Result<std::shared_ptr<T>>> answer;
  // How often a command asked, set or not.
  int asked = 0;
};

class FakeFactory : public factory::Factory {
 public:
  // who: what the test drives, for the failure text ("the health commands").
  explicit FakeFactory(std::string who = "this command") : who_(std::move(who)) {}

  util::Result<std::shared_ptr<argo::Interface>> ArgoClient() override { return Answer(argo, "Argo CD"); }
  util::Result<std::shared_ptr<backup::Interface>> BackupClient(
      const std::vector<backup::Option>& options) override {
    backup_options = options;
    return Answer(backup, "backup");
  }
  util::Result<std::shared_ptr<kube::Interface>> KubeClient() override { return Answer(kube, "Kubernetes"); }
  util::Result<std::shared_ptr<cncf::longhorn::Interface>> LonghornClient() override {
    return Answer(longhorn, "Longhorn");
  }
  util::Result<std::shared_ptr<cncf::registry::OCIClient>> RegistryClient() override {
    return Answer(registry, "registry");
  }
  util::Clock& Clock() override { return clock != nullptr ? *clock : Factory::Clock(); }

  FakeClient<argo::Interface> argo;
  FakeClient<backup::Interface> backup;
  FakeClient<kube::Interface> kube;
  FakeClient<cncf::longhorn::Interface> longhorn;
  FakeClient<cncf::registry::OCIClient> registry;
  // The clock of the commands' waits; nullptr: the system clock.
  util::Clock* clock = nullptr;
  // The options of the last BackupClient call.
  std::vector<backup::Option> backup_options;

 private:
  template <class T>
  util::Result<std::shared_ptr<T>> Answer(FakeClient<T>& client, const char* name) {
    ++client.asked;
    if (client.answer.has_value()) return *client.answer;
    Unset(name);
    return util::Error::New(std::string("no ") + name + " client in this test");
  }
  // Reports the test failure (kept out of line, away from gtest's macros).
  void Unset(const char* name) const;

  std::string who_;
};

}  // namespace tarvex::testing
