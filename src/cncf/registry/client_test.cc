#include "cncf/registry/client.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>

#include "log/logger.h"
#include "registry/docker_registry.h"
#include "support/fake_clock.h"
#include "util/base64.h"

namespace tarvex::cncf::registry {
namespace {

using tarvex::testing::DockerRegistry;
using tarvex::testing::RegistryAuth;
using tarvex::testing::RegistryOptions;

std::string authName(const ::testing::TestParamInfo<RegistryAuth>& info) {
  switch (info.param) {
    case RegistryAuth::BasicPlainHTTP:
      return "BasicPlainHTTP";
    case RegistryAuth::BasicHTTPS:
      return "BasicHTTPS";
    case RegistryAuth::Token:
      return "Token";
  }
  return "unknown";
}

// The client against the real registry, in each authentication set-up.
class RealRegistryTest : public ::testing::TestWithParam<RegistryAuth> {
 protected:
  void StartRegistry(int catalog_page = 1000) {
    RegistryOptions o;
    o.auth = GetParam();
    o.catalog_max_entries = catalog_page;
    registry_ = std::make_unique<DockerRegistry>(o);
    auto started = registry_->Start();
    ASSERT_TRUE(started.ok()) << started.error().Message();
  }
  ClientOptions Options(bool trust_ca = true) {
    ClientOptions o = DefaultClientOptions();
    o.Transport.UseEnvironmentProxy = false;
    if (trust_ca) o.Transport.TLS.CAPEM = registry_->CAPEM();
    o.Clock = &clock_;
    return o;
  }
  std::unique_ptr<Client> NewTestClient(const std::string& password = "") {
    return NewClientForCredentials(registry_->Address(), registry_->Options().username,
                                   password.empty() ? registry_->Options().password : password, Options());
  }
  void Push(const std::string& repo, const std::string& tag) {
    auto pushed = registry_->PushImage(repo, tag, repo + ":" + tag);
    ASSERT_TRUE(pushed.ok()) << pushed.error().Message();
  }
  std::vector<std::string> TagsOf(const std::string& repo) {
    auto tags = registry_->Tags(repo);
    EXPECT_TRUE(tags.ok()) << tags.error().Message();
    return tags.ok() ? *tags : std::vector<std::string>{};
  }

  std::unique_ptr<DockerRegistry> registry_;
  tarvex::testing::FakeClock clock_;
};

TEST_P(RealRegistryTest, EmptyRegistryGivesTheRegistryAndNoRepositories) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto tags = NewTestClient()->GetTags();
  ASSERT_TRUE(tags.ok()) << tags.error().Message();
  EXPECT_EQ(tags->Registry, registry_->Address());
  EXPECT_TRUE(tags->Repositories.empty());
  EXPECT_TRUE(tags->GetTagList().empty());
}

TEST_P(RealRegistryTest, GetTagsReadsEveryCataloguePage) {
  // Five repositories on pages of two: three catalog pages.
  ASSERT_NO_FATAL_FAILURE(StartRegistry(2));
  for (const char* repo : {"alpha", "bravo", "charlie/api", "delta", "echo"}) Push(repo, "1.0");
  Push("bravo", "2.0");
  auto index = registry_->PushIndex("foxtrot", "multi", "foxtrot");
  ASSERT_TRUE(index.ok()) << index.error().Message();

  auto tags = NewTestClient()->GetTags();
  ASSERT_TRUE(tags.ok()) << tags.error().Message();
  std::vector<std::string> names;
  std::map<std::string, std::vector<std::string>> by_repo;
  for (const auto& r : tags->Repositories) {
    names.push_back(r.Name);
    auto sorted = r.Tags;
    std::sort(sorted.begin(), sorted.end());
    by_repo[r.Name] = sorted;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "bravo", "charlie/api", "delta", "echo", "foxtrot"}));
  EXPECT_EQ(by_repo["bravo"], (std::vector<std::string>{"1.0", "2.0"}));
  EXPECT_EQ(by_repo["foxtrot"], (std::vector<std::string>{"index-part-amd64", "index-part-arm64", "multi"}));
}

TEST_P(RealRegistryTest, DeletingOneOfTwoTagsOnOneDigestRemovesBoth) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto pushed = registry_->PushImage("app", "1.0", "app-1");
  ASSERT_TRUE(pushed.ok()) << pushed.error().Message();
  ASSERT_TRUE(registry_->TagManifest("app", pushed->digest, "stable").ok());
  Push("app", "2.0");
  ASSERT_EQ(TagsOf("app"), (std::vector<std::string>{"1.0", "2.0", "stable"}));

  auto deleted = NewTestClient()->DeleteTag("app:stable");
  ASSERT_TRUE(deleted.ok()) << deleted.error().Message();
  EXPECT_EQ(TagsOf("app"), (std::vector<std::string>{"2.0"}));
}

TEST_P(RealRegistryTest, TagWithoutColonMeansLatest) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("app", "latest");
  Push("app", "1.0");
  auto deleted = NewTestClient()->DeleteTag("app");
  ASSERT_TRUE(deleted.ok()) << deleted.error().Message();
  EXPECT_EQ(TagsOf("app"), (std::vector<std::string>{"1.0"}));
}

TEST_P(RealRegistryTest, OciIndexIsDeletedByItsOwnDigest) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto index = registry_->PushIndex("multi", "1.0", "multi");
  ASSERT_TRUE(index.ok()) << index.error().Message();
  auto deleted = NewTestClient()->DeleteTag("multi:1.0");
  ASSERT_TRUE(deleted.ok()) << deleted.error().Message();
  // The index's parts are manifests of their own and stay.
  EXPECT_EQ(TagsOf("multi"), (std::vector<std::string>{"index-part-amd64", "index-part-arm64"}));
}

TEST_P(RealRegistryTest, GetManifestsTellsDigestsTypesAndWhatAnIndexLists) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto image = registry_->PushImage("app", "1.0", "app-1");
  ASSERT_TRUE(image.ok()) << image.error().Message();
  auto index = registry_->PushIndex("app", "multi", "app-multi", "multi-");
  ASSERT_TRUE(index.ok()) << index.error().Message();
  const std::string absent = "sha256:" + std::string(64, '0');
  auto client = NewTestClient();

  auto infos = client->GetManifests("app", {"1.0", image->digest, "multi", "nope", absent, "Bad!Tag"},
                                    ReadChildren::Yes);
  ASSERT_TRUE(infos.ok()) << infos.error().Message();
  ASSERT_EQ(infos->size(), 6u);
  const auto& byTag = (*infos)[0];
  EXPECT_TRUE(byTag.Found);
  EXPECT_EQ(byTag.Reference, "1.0");
  EXPECT_EQ(byTag.Digest, image->digest);
  EXPECT_EQ(byTag.MediaType, "application/vnd.docker.distribution.manifest.v2+json");
  EXPECT_TRUE(byTag.Children.empty());
  EXPECT_TRUE((*infos)[1].Found);
  EXPECT_EQ((*infos)[1].Digest, image->digest);
  const auto& multi = (*infos)[2];
  EXPECT_EQ(multi.Digest, index->digest);
  EXPECT_EQ(multi.MediaType, "application/vnd.oci.image.index.v1+json");
  ASSERT_EQ(multi.Children.size(), 2u);
  auto parts = client->GetManifests("app", {"multi-amd64", "multi-arm64"}, ReadChildren::No);
  ASSERT_TRUE(parts.ok()) << parts.error().Message();
  EXPECT_EQ(multi.Children[0].Digest, (*parts)[0].Digest);
  EXPECT_EQ(multi.Children[1].Digest, (*parts)[1].Digest);
  // Not held, or not a reference a registry could hold: not found, no error.
  for (size_t i : {3u, 4u, 5u}) {
    EXPECT_FALSE((*infos)[i].Found) << (*infos)[i].Reference;
    EXPECT_EQ((*infos)[i].Digest, "") << (*infos)[i].Reference;
  }
  auto noChildren = client->GetManifests("app", {"multi"}, ReadChildren::No);
  ASSERT_TRUE(noChildren.ok()) << noChildren.error().Message();
  EXPECT_EQ((*noChildren)[0].Digest, index->digest);
  EXPECT_TRUE((*noChildren)[0].Children.empty());
  // A repository the registry does not know holds nothing.
  auto elsewhere = client->GetManifests("nosuch", {"1.0", image->digest}, ReadChildren::Yes);
  ASSERT_TRUE(elsewhere.ok()) << elsewhere.error().Message();
  EXPECT_FALSE((*elsewhere)[0].Found);
  EXPECT_FALSE((*elsewhere)[1].Found);
}

TEST_P(RealRegistryTest, UnknownTagIsTheRegistrysReadableError) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("app", "1.0");
  auto deleted = NewTestClient()->DeleteTag("app:nope");
  ASSERT_FALSE(deleted.ok());
  std::string scheme = GetParam() == RegistryAuth::BasicPlainHTTP ? "http" : "https";
  EXPECT_EQ(deleted.error().Message(), "digest for tag app:nope: GET " + scheme + "://" +
                                           registry_->Address() +
                                           "/v2/app/manifests/nope: MANIFEST_UNKNOWN: manifest unknown; "
                                           "{\"Tag\":\"nope\"}");
}

// An interrupted push leaves a repository that the catalog lists but whose
// tag list the registry answers with NAME_UNKNOWN. That ends the listing
// like any other failing repository, in the registry's words and naming the
// repository, so the operator knows which one to repair or push again.
TEST_P(RealRegistryTest, RepositoryOfAnInterruptedPushEndsTheListingNamingIt) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("app", "1.0");
  auto blob = registry_->PushBlobOnly("half", "layer of a push that never finished");
  ASSERT_TRUE(blob.ok()) << blob.error().Message();
  auto tags = NewTestClient()->GetTags();
  ASSERT_FALSE(tags.ok());
  std::string scheme = GetParam() == RegistryAuth::BasicPlainHTTP ? "http" : "https";
  EXPECT_EQ(tags.error().Message(), "failed to list " + registry_->Address() + "/half: GET " + scheme +
                                        "://" + registry_->Address() +
                                        "/v2/half/tags/list: NAME_UNKNOWN: repository name not known to "
                                        "registry; {\"name\":\"half\"}");
}

TEST_P(RealRegistryTest, WrongPasswordFailsWithoutShowingAnyPassword) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("app", "1.0");
  auto tags = NewTestClient("wrong-Pa55word")->GetTags();
  ASSERT_FALSE(tags.ok());
  const std::string msg = tags.error().Message();
  EXPECT_EQ(msg.find("Pa55"), std::string::npos) << msg;
  EXPECT_NE(
      msg.find("failed to get catalog " + registry_->Address() + ": failed to get catalog from registry"),
      std::string::npos)
      << msg;
  EXPECT_NE(msg.find("UNAUTHORIZED"), std::string::npos) << msg;
}

TEST_P(RealRegistryTest, DebugLogCarriesNoCredentialOrToken) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  Push("app", "1.0");
  Push("app", "2.0");
  std::ostringstream logged;
  log::SetOutput(logged, false);
  log::SetLevel(log::Level::Debug);
  auto client = NewTestClient();
  auto tags = client->GetTags();
  auto deleted = client->DeleteTag("app:1.0");
  auto failed = NewTestClient("wrong-Pa55word")->DeleteTag("app:2.0");
  log::SetLevel(log::Level::Error);
  log::SetOutput(std::cerr, false);
  ASSERT_TRUE(tags.ok()) << tags.error().Message();
  ASSERT_TRUE(deleted.ok()) << deleted.error().Message();
  ASSERT_FALSE(failed.ok());
  const std::string text = logged.str();
  // The steps are there, the secrets are not.
  EXPECT_NE(text.find("deleted tag app:1.0"), std::string::npos) << text;
  EXPECT_NE(text.find("adding tag list"), std::string::npos) << text;
  for (const std::string& secret :
       {registry_->Options().password, std::string("wrong-Pa55word"),
        util::Base64Encode(registry_->Options().username + ":" + registry_->Options().password),
        std::string("Bearer "), std::string("eyJ")}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
    EXPECT_EQ(failed.error().Message().find(secret), std::string::npos) << secret;
  }
}

INSTANTIATE_TEST_SUITE_P(Auth, RealRegistryTest,
                         ::testing::Values(RegistryAuth::BasicPlainHTTP, RegistryAuth::BasicHTTPS,
                                           RegistryAuth::Token),
                         authName);

class UntrustedRegistryTest : public RealRegistryTest {};

TEST_P(UntrustedRegistryTest, UntrustedCertificateFailsHttpsAndLoopbackPlainHttpToo) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  auto client = NewClientForCredentials(registry_->Address(), "operator", "s3cret-Pa55", Options(false));
  auto tags = client->GetTags();
  ASSERT_FALSE(tags.ok());
  const std::string base = registry_->Address();
  EXPECT_EQ(
      tags.error().Message(),
      "failed to get catalog " + base + ": failed to get catalog from registry " + base + ": Get \"https://" +
          base +
          "/v2/\": tls: failed to verify certificate: x509: certificate signed by unknown authority; GET "
          "http://" +
          base +
          "/v2/: unexpected status code 400 Bad Request: Client sent an HTTP request to an HTTPS server.");
}

TEST_P(UntrustedRegistryTest, UntrustedCertificateOnARemoteHostStopsAtHttps) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  ClientOptions o = Options(false);
  o.IsLoopback = [](std::string_view) { return false; };
  auto deleted =
      NewClientForCredentials(registry_->Address(), "operator", "s3cret-Pa55", o)->DeleteTag("app:1");
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error().Message(),
            "digest for tag app:1: plain HTTP is not tried for 127.0.0.1, which is not a loopback host: Get "
            "\"https://" +
                registry_->Address() +
                "/v2/\": tls: failed to verify certificate: x509: certificate signed by unknown authority");
}

INSTANTIATE_TEST_SUITE_P(Auth, UntrustedRegistryTest, ::testing::Values(RegistryAuth::BasicHTTPS), authName);

class TokenReuseTest : public RealRegistryTest {};

TEST_P(TokenReuseTest, TokensAreAskedOncePerScopeWhileTheyLive) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  for (const char* tag : {"1", "2", "3"}) Push("app", tag);
  Push("other", "1");
  auto client = NewTestClient();
  ASSERT_TRUE(client->GetTags().ok());
  ASSERT_TRUE(client->DeleteTag("app:1").ok());
  ASSERT_TRUE(client->DeleteTag("app:2").ok());
  // A second listing within the tokens' lifetime asks for none.
  ASSERT_TRUE(client->GetTags().ok());
  EXPECT_EQ(registry_->Tokens()->Requested(),
            (std::vector<std::string>{"registry:catalog:*", "repository:app:pull", "repository:other:pull",
                                      "repository:app:pull,delete"}));

  // Past their lifetime (300 s) the tokens are asked for again.
  clock_.Advance(std::chrono::seconds(301));
  ASSERT_TRUE(client->DeleteTag("app:3").ok());
  EXPECT_EQ(registry_->Tokens()->Requested().back(), "repository:app:pull,delete");
  EXPECT_EQ(registry_->Tokens()->Requested().size(), 5u);
}

TEST_P(TokenReuseTest, ManifestsReadTogetherShareOneTokenExchange) {
  ASSERT_NO_FATAL_FAILURE(StartRegistry());
  std::vector<std::string> tags;
  for (int i = 0; i < 12; ++i) {
    tags.push_back(std::to_string(i));
    Push("app", tags.back());
  }
  auto client = NewTestClient();
  // More references than are read at once: every request of the first
  // batch needs the token the first of them asks for.
  auto infos = client->GetManifests("app", tags, ReadChildren::No);
  ASSERT_TRUE(infos.ok()) << infos.error().Message();
  ASSERT_EQ(infos->size(), tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    EXPECT_EQ((*infos)[i].Reference, tags[i]);
    EXPECT_TRUE((*infos)[i].Found) << tags[i];
  }
  EXPECT_EQ(registry_->Tokens()->Requested(), (std::vector<std::string>{"repository:app:pull"}));
}

INSTANTIATE_TEST_SUITE_P(Auth, TokenReuseTest, ::testing::Values(RegistryAuth::Token), authName);

}  // namespace
}  // namespace tarvex::cncf::registry
