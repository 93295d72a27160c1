#include "deps/provider_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apis/manifest.h"

namespace tarvex::deps {
namespace {

using ::testing::ElementsAre;

apis::ExternalObjectStorage s3() { return apis::ExternalObjectStorage{apis::S3{}, std::nullopt}; }

TEST(ProviderListTest, RolesExpandToTheirApplicationsInOrderAndOtherNamesStay) {
  auto providers = NewProviderList(apis::FromProductList({"tandrel", "platform"}));
  EXPECT_THAT(
      providers.ApplyProviderList({"tandrel", "platform", "object-store", "cache", "webhook", "smb-driver"}),
      ElementsAre("tandrel", "platform", "rook-ceph-operator", "rook-ceph-object-store", "redis-operator",
                  "redis-cluster", "webhook", "csi-driver-smb"));
  EXPECT_THAT(providers.ApplyProviderList({"queue-store", "cogmetering", "redis-cluster", "cache"}),
              ElementsAre("rabbitmq-operator", "rabbitmq-cluster", "cogmetering", "redis-cluster",
                          "redis-operator", "redis-cluster"));
}

TEST(ProviderListTest, ExternalStorageOfTandrelCogCenterOrScrivelLoreDropsTheObjectStore) {
  auto with = [](auto set) {
    auto m =
        apis::FromProductList({"tandrel", "platform", "cogcenter", "scrivellore", "quins", "task_delving"});
    set(m);
    return NewProviderList(m).ApplyProviderList({"object-store", "cache"});
  };
  auto dropped = ElementsAre("redis-operator", "redis-cluster");
  auto kept = ElementsAre("rook-ceph-operator", "rook-ceph-object-store", "redis-operator", "redis-cluster");
  EXPECT_THAT(with([](apis::Manifest& m) { m.Tandrel->ExternalObjectStorage = s3(); }), dropped);
  EXPECT_THAT(with([](apis::Manifest& m) { m.CogCenter->ExternalObjectStorage = s3(); }), dropped);
  EXPECT_THAT(with([](apis::Manifest& m) { m.ScrivelLore->ExternalObjectStorage = s3(); }), dropped);
  // Other products' storage does not make the object store external.
  EXPECT_THAT(with([](apis::Manifest& m) {
                m.Platform->ExternalObjectStorage = s3();
                m.Quins->ExternalObjectStorage = s3();
                m.TaskDelving->ExternalObjectStorage = s3();
              }),
              kept);
}

}  // namespace
}  // namespace tarvex::deps
