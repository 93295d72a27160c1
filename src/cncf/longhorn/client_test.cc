/*
 * Runs the Longhorn checker over an in-memory volume lister and compares the reported results for
 * unhealthy, healthy, absent and unlistable volumes.
 */
#include "cncf/longhorn/client.h"

#include <gtest/gtest.h>

namespace tarvex::cncf::longhorn {
namespace {

// A set fail wins over volumes; asked records the namespace so a test can see which one the
// checker requested.
class FakeVolumes : public VolumeLister {
 public:
  std::vector<Volume> volumes;
  std::optional<util::Error> fail;
  std::string asked;
  util::Result<std::vector<Volume>> ListVolumes(const std::string& ns) override {
    asked = ns;
    if (fail) return *fail;
    return volumes;
  }
};

TEST(LonghornClientTest, EveryVolumeNotExactlyHealthyIsReportedByName) {
  auto fake = std::make_shared<FakeVolumes>();
  // Six volumes, one of them exactly "healthy", leave five results. "Healthy" and the empty
  // robustness are among them because the comparison is case-sensitive and an unset state does not
  // count as healthy.
  fake->volumes = {{"pvc-1", "healthy"}, {"pvc-2", "degraded"}, {"pvc-3", ""},
                   {"pvc-4", "Healthy"}, {"pvc-5", "faulted"},  {"pvc-6", "unknown"}};
  auto report = Client(fake).Check();
  EXPECT_EQ(fake->asked, "longhorn-system");
  ASSERT_EQ(report.Results.size(), 5u);
  const char* names[] = {"pvc-2", "pvc-3", "pvc-4", "pvc-5", "pvc-6"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(report.Results[i], (health::Result{"longhorn volume", std::string(names[i]) + " is not healthy",
                                                 health::StatusUnhealthy}));
  }
}

TEST(LonghornClientTest, HealthyOrNoVolumesGiveTheOneHealthyResult) {
  // Two healthy volumes still give one result, since the healthy entry stands for the whole check
  // and not for a volume.
  for (std::vector<Volume> vs : {std::vector<Volume>{}, {{"a", "healthy"}, {"b", "healthy"}}}) {
    auto fake = std::make_shared<FakeVolumes>();
    fake->volumes = vs;
    auto report = Client(fake).Check();
    ASSERT_EQ(report.Results.size(), 1u);
    EXPECT_EQ(report.Results[0], (health::Result{"longhorn", "longhorn is healthy", health::StatusHealthy}));
  }
}

TEST(LonghornClientTest, ListingFailureIsUnknownAndUnsuccessful) {
  auto fake = std::make_shared<FakeVolumes>();
  fake->fail = util::Error::New("the server could not find the requested resource");
  auto report = Client(fake).Check();
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(report.Results[0],
            (health::Result{
                "longhorn",
                "cannot list longhorn volumes in namespace longhorn-system: the server could not find the "
                "requested resource",
                health::StatusUnknown}));
  // Unknown must not pass as success.
  EXPECT_FALSE(report.IsSuccessful());
}

}  // namespace
}  // namespace tarvex::cncf::longhorn
