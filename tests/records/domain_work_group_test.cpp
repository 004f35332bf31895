#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>

#include "common/base/time_tag.h"
#include "common/records/domain_work_group.h"

namespace qv {
namespace {

DateTime At(int y, int m, int d, int h = 0, int mi = 0) {
  return *DateTime::FromCivil(CivilDateTime{y, m, d, h, mi, 0, 0});
}

TimeTag Tag(int y, int m, int d) {
  TimeTag t;
  t.Set(At(y, m, d));
  return t;
}

std::uint32_t U32At(const std::array<std::uint8_t, 768>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

DomainWorkGroup Named(const std::string& name, std::int16_t id = 5) { return DomainWorkGroup(name, id, nullptr); }

// ---- Layout ----

TEST(DomainWorkGroupImage, RoundTripsEveryByte) {
  std::array<std::uint8_t, 768> bytes;
  std::mt19937 random(7);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  std::memset(bytes.data() + 760, 0, 4);
  DomainWorkGroupImage image;
  ASSERT_TRUE(DomainWorkGroupImage::FromBytes(bytes, image));
  EXPECT_EQ(image.ToBytes(), bytes);
  EXPECT_EQ(DomainWorkGroup(image).ToBytes(), bytes);
  EXPECT_FALSE(DomainWorkGroupImage::FromBytes(std::span(bytes).first(767), image));
}

TEST(DomainWorkGroupImage, DefaultsAtTheirStoredOffsets) {
  const DomainWorkGroup d;
  const auto b = d.ToBytes();
  EXPECT_EQ(b[8], 0xFF);  // id -1
  EXPECT_EQ(b[9], 0xFF);
  EXPECT_EQ(b[10], 30);
  EXPECT_EQ(U32At(b, 12), 0x00100130u);
  EXPECT_EQ(b[16], 24);
  EXPECT_EQ(b[18], 24);
  EXPECT_EQ(b[20], 8);
  EXPECT_EQ(b[22], 2);
  EXPECT_EQ(b[24], 0);
  EXPECT_EQ(b[26], 120);
  EXPECT_EQ(U32At(b, 28), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(b, 32), 0xFFFF7FFFu);
  EXPECT_EQ(b[52], 1);
  EXPECT_EQ(b[58], 7);
  for (std::size_t i : {54u, 56u, 60u, 88u, 152u, 156u, 220u, 288u, 616u, 760u}) EXPECT_EQ(b[i], 0) << i;

  DomainWorkGroup named = Named("Corp.Example");
  named.AddMonitorId(0x0203);
  named.AddResponseId(7);
  named.computerStats.hourlyMax[23] = 0x0405;
  const auto n = named.ToBytes();
  EXPECT_EQ(std::memcmp(n.data() + 156, "corp\0", 5), 0);
  EXPECT_EQ(std::memcmp(n.data() + 220, "example\0", 8), 0);
  EXPECT_EQ(n[88], 0x03);
  EXPECT_EQ(n[89], 0x02);
  EXPECT_EQ(n[120], 7);
  EXPECT_EQ(n[416 + 48 + 46], 0x05);  // computers' maxima, hour 23
  EXPECT_EQ(n[416 + 48 + 47], 0x04);
}

// ---- Construction ----

TEST(DomainWorkGroup, FromASourceKeepsSettingsButStartsFresh) {
  DomainWorkGroup source = Named("template", 3);
  source.auditInterval = 12;
  source.loginId = 44;
  source.AddMonitorId(9);
  source.AddResponseId(8);
  source.notSettled616[0] = 0xAB;
  source.locator = 1234;
  source.auditCount = 5;
  source.lastSeen = Tag(2024, 1, 1);
  source.directoryUsers = 17;
  source.userStats.todayMax = 9;
  source.networkStats.hourlyMin[0] = 3;
  const DomainWorkGroup copy("NEWDOM", 6, &source);
  EXPECT_EQ(copy.id, 6);
  EXPECT_EQ(copy.Name(), "newdom");
  EXPECT_EQ(copy.auditInterval, 12);
  EXPECT_EQ(copy.loginId, 44u);
  EXPECT_EQ(copy.monitorIds[0], 9);
  EXPECT_EQ(copy.responseIds[0], 8);
  EXPECT_EQ(copy.notSettled616[0], 0xAB);
  EXPECT_EQ(copy.locator, 0u);
  EXPECT_EQ(copy.directoryUsers, 0);
  EXPECT_FALSE(copy.lastSeen.IsSet());
  EXPECT_TRUE(copy.firstSeen.IsSet());
  const DomainStatistics zero{};
  EXPECT_EQ(std::memcmp(&copy.userStats, &zero, sizeof(zero)), 0);
  EXPECT_EQ(std::memcmp(&copy.networkStats, &zero, sizeof(zero)), 0);

  const DomainWorkGroup fresh("x", 2, nullptr);
  EXPECT_EQ(fresh.flags, kDwgDefaultFlags);
  EXPECT_EQ(fresh.obsoleteDays, 120);
}

// ---- Names ----

TEST(DomainWorkGroup, SetNameSplitsOffTheSuffix) {
  DomainWorkGroup d = Named("corp.example.com");
  EXPECT_EQ(d.Name(), "corp.example");
  EXPECT_EQ(d.DnsSuffix(), "com");
  EXPECT_EQ(d.FullName(), "corp.example.com");
  d.SetName("WORKGROUP");
  EXPECT_EQ(d.Name(), "WORKGROUP");
  EXPECT_EQ(d.DnsSuffix(), "com");  // unchanged
  d.SetName("[Some. thing]");
  EXPECT_EQ(d.Name(), "[Some. thing]");
  d.SetName(std::string(64, 'a') + ".lan");  // name part too long: name unchanged
  EXPECT_EQ(d.Name(), "[Some. thing]");
  EXPECT_EQ(d.DnsSuffix(), "lan");
  d.SetName(" office . local ");
  EXPECT_EQ(d.Name(), "office");
  EXPECT_EQ(d.DnsSuffix(), "local");
  d.SetDnsSuffix(std::string(80, 's'));
  EXPECT_EQ(d.DnsSuffix().size(), 63u);
}

TEST(DomainWorkGroup, UserDefinedDomainsKeepTheirCustomSuffix) {
  DomainWorkGroup d = Named("branch");
  d.flags |= kDwgUserDefined;
  d.SetCustomSuffix("custom");
  d.SetName("branch.example");
  EXPECT_EQ(d.Name(), "branch");
  EXPECT_EQ(d.DnsSuffix(), "");
  EXPECT_EQ(d.CustomSuffix(), "custom");
  EXPECT_EQ(d.FullName(), "branch");
  d.SetDnsSuffix("ignored");
  EXPECT_EQ(d.CustomSuffix(), "custom");
  DomainWorkGroup plain = Named("x.y");
  plain.SetCustomSuffix("ignored");
  EXPECT_EQ(plain.CustomSuffix(), "");
  EXPECT_EQ(plain.DnsSuffix(), "y");
}

TEST(DomainWorkGroup, MatchName) {
  DomainWorkGroup withSuffix = Named("corp.local");
  DomainWorkGroup bare = Named("corp");
  struct Case {
    const DomainWorkGroup* d;
    const char* text;
    int result;
  };
  const Case cases[] = {
      {&withSuffix, "CORP", 1},        // the name
      {&withSuffix, "corp.local", 1},  // the full name
      {&withSuffix, "CORP.LOCAL", 1},
      {&withSuffix, "corp.other", 0},  // has a suffix of its own
      {&withSuffix, "other", 0},
      {&bare, "corp.other", 1},        // no suffix: the first part decides
      {&bare, "CORP.other", 1},
      {&bare, "corpx.other", 0},
      {&bare, "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.d->MatchName(c.text), c.result) << c.text;
  DomainWorkGroup two = Named("a.b.c");  // name a.b, suffix c
  EXPECT_EQ(two.MatchName("a"), 1);      // "a.b.c" begins with "a."
  EXPECT_EQ(two.MatchName("A"), 0);      // that test is exact
}

TEST(DomainWorkGroup, LearnsItsSuffixFromALongerName) {
  DomainWorkGroup d = Named("corp");
  EXPECT_EQ(d.MatchAndLearnName("corp.example"), 1);
  EXPECT_EQ(d.Name(), "corp");
  EXPECT_EQ(d.DnsSuffix(), "example");
  EXPECT_EQ(d.MatchAndLearnName("corp"), 1);  // shorter: nothing learnt
  EXPECT_EQ(d.FullName(), "corp.example");
  EXPECT_EQ(d.MatchAndLearnName("other.net"), 0);
  EXPECT_EQ(d.FullName(), "corp.example");
}

TEST(DomainWorkGroup, KindsAndImages) {
  DomainWorkGroup device;
  EXPECT_EQ(device.KindText(), "[Default device domain]");
  EXPECT_EQ(device.AtFullName(), "");
  EXPECT_EQ(device.ImageIndex(), 1);
  DomainWorkGroup user;
  user.id = kDefaultUserDomainId;
  EXPECT_EQ(user.KindText(), "[Default user domain]");
  DomainWorkGroup d = Named("corp.local");
  EXPECT_EQ(d.KindText(), "Workgroup");
  EXPECT_EQ(d.ImageIndex(), 29);
  EXPECT_EQ(d.AtFullName(), "@corp.local");
  d.flags |= kDwgDirectoryEnabled;
  EXPECT_EQ(d.KindText(), "Directory enabled domain");
  EXPECT_EQ(d.ImageIndex(), 28);
  d.flags |= kDwgUserDefined;
  EXPECT_EQ(d.KindText(), "User defined domain");
  EXPECT_EQ(d.ImageIndex(), 30);
}

// ---- Id lists ----

TEST(DomainWorkGroup, IdListsHoldSixteen) {
  DomainWorkGroup d = Named("x");
  for (int id = 1; id <= 16; ++id) ASSERT_TRUE(d.AddMonitorId(static_cast<std::int16_t>(id)));
  d.AddResponseId(40);
  const auto before = d.ToBytes();
  EXPECT_FALSE(d.AddMonitorId(17));
  EXPECT_EQ(d.ToBytes(), before);
  EXPECT_FALSE(d.AddResponseId(40));
  EXPECT_TRUE(d.RemoveResponseId(40));
  EXPECT_FALSE(d.RemoveResponseId(40));

  std::vector<MonitorResponseItem> items{{99, false}};
  EXPECT_EQ(d.MonitorItems(items), 17u);
  EXPECT_EQ(items[1], (MonitorResponseItem{1, true}));
  EXPECT_EQ(items[16], (MonitorResponseItem{16, true}));
  EXPECT_EQ(d.ResponseItems(items), 17u);
}

// ---- Life cycle ----

TEST(DomainWorkGroup, Obsolete) {
  DomainWorkGroup d = Named("x");
  d.obsoleteDays = 10;
  d.firstSeen = Tag(2024, 1, 1);
  EXPECT_FALSE(d.IsObsoleteAt(At(2024, 1, 11)));
  EXPECT_TRUE(d.IsObsoleteAt(At(2024, 1, 11, 0, 1)));
  d.lastSeen = Tag(2024, 2, 1);  // the last sighting counts when set
  EXPECT_FALSE(d.IsObsoleteAt(At(2024, 2, 5)));
  d.obsoleteDays = 0;
  EXPECT_FALSE(d.IsObsoleteAt(At(2030, 1, 1)));
  DomainWorkGroup def;
  def.firstSeen = Tag(2000, 1, 1);
  EXPECT_FALSE(def.IsObsoleteAt(At(2030, 1, 1)));
}

TEST(DomainWorkGroup, MergeRules) {
  DomainWorkGroup a = Named("a");
  DomainWorkGroup b = Named("b");
  a.firstSeen = Tag(2024, 1, 1);
  a.lastSeen = Tag(2024, 1, 10);
  b.firstSeen = Tag(2024, 1, 5);
  b.lastSeen = Tag(2024, 1, 20);
  EXPECT_FALSE(a.CanMerge(b));
  EXPECT_FALSE(a.Merge(b));
  b.firstSeen = Tag(2024, 1, 11);
  EXPECT_TRUE(a.CanMerge(b));
  DomainWorkGroup def;
  EXPECT_FALSE(a.CanMerge(def));
  DomainWorkGroup custom = b;
  custom.flags |= kDwgUserDefined;
  EXPECT_FALSE(a.CanMerge(custom));
  DomainWorkGroup never = b;
  never.lastSeen.SetRaw(0);
  never.firstSeen = Tag(2024, 1, 5);
  EXPECT_TRUE(a.CanMerge(never));

  a.auditCount = 1;
  b.auditCount = 2;
  a.scanCount = 10;
  b.scanCount = 20;
  a.recordCount = 3;
  b.recordCount = 4;
  a.obsoleteDays = 30;
  b.obsoleteDays = 200;
  b.AddMonitorId(5);
  b.AddResponseId(6);
  a.computerStats.hourlyMin[23] = 4;
  a.computerStats.hourlyMax[23] = 4;
  b.computerStats.hourlyMin[23] = 2;
  b.computerStats.hourlyMax[23] = 9;
  a.userStats.todayMin = 1;
  b.userStats.todayMin = 0;
  b.networkStats.todayMax = 12;
  ASSERT_TRUE(a.Merge(b));
  EXPECT_EQ(a.auditCount, 3u);
  EXPECT_EQ(a.scanCount, 30u);
  EXPECT_EQ(a.recordCount, 7u);
  EXPECT_EQ(a.obsoleteDays, 200);
  EXPECT_EQ(a.monitorIds[0], 5);
  EXPECT_EQ(a.responseIds[0], 6);
  EXPECT_EQ(a.computerStats.hourlyMin[23], 2);
  EXPECT_EQ(a.computerStats.hourlyMax[23], 9);
  EXPECT_EQ(a.userStats.todayMin, 0);
  EXPECT_EQ(a.networkStats.todayMax, 12);
  EXPECT_EQ(a.firstSeen, Tag(2024, 1, 1));
  EXPECT_EQ(a.lastSeen, Tag(2024, 1, 20));
}

TEST(DomainWorkGroup, UpgradesOlderRecords) {
  DomainWorkGroup d = Named("old");
  const double first = At(2008, 3, 1, 10, 30).Value();
  const double last = At(2009, 7, 4, 23, 59).Value();
  auto* bytes = reinterpret_cast<std::uint8_t*>(&d.Image());
  std::memcpy(bytes + 288, &first, 8);
  std::memcpy(bytes + 296, &last, 8);
  d.auditSelection = 4;
  d.serverAuditSelection = 6;
  d.notSettled54 = 0x1234;
  d.notSettled56 = 0x5678;
  d.scanInterval = 60;
  d.flags = 0xFFFFFFFF;
  d.UpgradeRecord();
  EXPECT_EQ(d.firstSeen.Decode().DateTimeText(), "2008-03-01, 00:00");
  EXPECT_EQ(d.lastSeen.Decode().DateTimeText(), "2009-07-04, 00:00");
  EXPECT_EQ(d.firstSeenHigh, 0u);
  EXPECT_EQ(d.lastSeenHigh, 0u);
  EXPECT_EQ(d.auditSelection, 5);
  EXPECT_EQ(d.serverAuditSelection, 7);
  EXPECT_EQ(d.notSettled54, 0);
  EXPECT_EQ(d.notSettled56, 0);
  EXPECT_EQ(d.scanInterval, 0);
  EXPECT_EQ(d.obsoleteDays, 90);
  EXPECT_EQ(d.flags, 0xFFFFFFFFu & ~0xE0C0u);

  DomainWorkGroup empty = Named("none");
  const double zero = 0;
  auto* emptyBytes = reinterpret_cast<std::uint8_t*>(&empty.Image());
  std::memcpy(emptyBytes + 288, &zero, 8);
  std::memcpy(emptyBytes + 296, &zero, 8);
  empty.UpgradeRecord();
  EXPECT_FALSE(empty.firstSeen.IsSet());
  EXPECT_FALSE(empty.lastSeen.IsSet());
}

TEST(DomainWorkGroup, ChainAndCopies) {
  DomainWorkGroup head;
  head.SetNext(std::make_unique<DomainWorkGroup>("b", 2, nullptr));
  DomainWorkGroup copy(head);
  EXPECT_EQ(copy.Next(), nullptr);
  head = DomainWorkGroup("c", 3, nullptr);
  ASSERT_NE(head.Next(), nullptr);
  EXPECT_EQ(head.Next()->Name(), "b");
  EXPECT_EQ(head.Name(), "c");
}

}  // namespace
}  // namespace qv
