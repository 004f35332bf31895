// Domains the scan creates and the due test of a domain's scanning interval.
#include "engine/scan/scan_domains.h"

#include <gtest/gtest.h>

#include "common/records/domain_work_group.h"
#include "tests/engine/scan/scan_fixture.h"

namespace qv {
namespace {

class ScanDomainsTest : public test::ScanEngineTest {};

TEST_F(ScanDomainsTest, FindsOrCreatesFromTheDefaults) {
  Model().FindDomain(kDefaultDeviceDomainId)->scanInterval = 42;
  Model().store.engineOptions |= 1u << 4;
  const int32_t before = Model().store.highestRecordId;
  DomainWorkGroup* made = FindOrCreateDomain(*engine_, "  Sales ", " corp.example ");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Name(), "sales.corp");  // the last part is the DNS suffix
  EXPECT_EQ(made->id, before + 1);
  EXPECT_EQ(made->scanInterval, 42);
  EXPECT_EQ(made->firstSeen.Raw(), 0x0B000000u);
  EXPECT_EQ(FindOrCreateDomain(*engine_, "SALES.corp.example", ""), made);
  EXPECT_EQ(Model().store.highestRecordId, before + 1);
  EXPECT_EQ(FindOrCreateDomain(*engine_, "   ", "x"), nullptr);
  ASSERT_EQ(Model().Events().size(), 1u);
  EXPECT_EQ(Model().Events()[0]->Image().source & kEventSourceIdMask, static_cast<uint32_t>(made->id));
  EXPECT_NE(Model().Events()[0]->Image().source & kEventSourceDomain, 0u);
  EXPECT_TRUE(Logged("New domain: " + made->FullName()));
  EXPECT_TRUE(Logged("Empty domain. Cannot create!"));
}

TEST(DomainDueForScan, IntervalsFromTheLastSeenStamp) {
  const DateTime now = *DateTime::FromCivil({2026, 12, 15, 12, 0, 0, 0});
  DomainWorkGroup domain("office", 5, nullptr);
  domain.lastSeen.Set(*DateTime::FromCivil({2026, 12, 15, 11, 30, 0, 0}));
  const struct {
    int16_t id;
    uint16_t interval;
    bool due;
  } cases[] = {{5, 0, true}, {5, 30, true}, {5, 31, false}, {-1, 600, true}, {0, 600, true}};
  for (const auto& c : cases) {
    domain.id = c.id;
    domain.scanInterval = c.interval;
    EXPECT_EQ(DomainDueForScan(domain, now), c.due) << c.id << " " << c.interval;
  }
}

}  // namespace
}  // namespace qv
