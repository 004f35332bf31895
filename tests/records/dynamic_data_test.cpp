#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <span>

#include "common/base/time_tag.h"
#include "common/records/description_head.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "common/records/ping_result.h"

namespace qv {
namespace {

constexpr std::uint32_t kDefaultFlags = 0x2 | 0x400 | 0x10000 | 0x20000 | 0x40000;

std::uint32_t U32At(const std::array<std::uint8_t, 1024>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

DateTime At(int y, int m, int d, int h = 0, int mi = 0) {
  return *DateTime::FromCivil(CivilDateTime{y, m, d, h, mi, 0, 0});
}

TimeTag Tag(int y, int m, int d, int h = 0, int mi = 0) {
  TimeTag t;
  t.Set(At(y, m, d, h, mi));
  return t;
}

// ---- Layout ----

TEST(DynamicDataImage, RoundTripsEveryByte) {
  std::array<std::uint8_t, 1024> bytes;
  std::mt19937 random(42);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  std::memset(bytes.data() + 1016, 0, 4);  // the chain slot is always stored as 0
  DynamicDataImage image;
  ASSERT_TRUE(DynamicDataImage::FromBytes(bytes, image));
  EXPECT_EQ(image.ToBytes(), bytes);
  DynamicData record(image);
  EXPECT_EQ(record.ToBytes(), bytes);
  DynamicData copy(record);
  EXPECT_EQ(copy.ToBytes(), bytes);
}

TEST(DynamicDataImage, RejectsWrongSizesAndNeverReadsTheChainSlot) {
  std::array<std::uint8_t, 1025> bytes{};
  DynamicDataImage image;
  image.recordId = 77;
  EXPECT_FALSE(DynamicDataImage::FromBytes(std::span(bytes).first(1023), image));
  EXPECT_FALSE(DynamicDataImage::FromBytes(bytes, image));
  EXPECT_EQ(image.recordId, 77u);
  bytes[1016] = 0xEF;
  bytes[1019] = 0xBE;
  ASSERT_TRUE(DynamicDataImage::FromBytes(std::span(bytes).first(1024), image));
  EXPECT_EQ(image.nextSlot, 0u);
  EXPECT_EQ(image.ToBytes()[1016], 0);
}

TEST(DynamicDataImage, FieldsSitAtTheirStoredOffsets) {
  DynamicData r(1);
  r.recordId = 0x11223344;
  r.flags = 0x80000002;
  r.basic.deviceType = 9;
  r.basic.domainId = 0xFFFE;
  r.basic.pingResult = 0x300C;
  r.plus.identity.ipv4 = 0xC0A80001;
  r.plus.identity.osVersion = 0x6013;
  r.plus.identity.ipv6Word3 = 0xAABBCCDD;
  r.SetName("srv01");
  r.SetDescription("Main");
  r.AddMonitorId(0x0102);
  r.AddResponseId(-2);
  r.trackingCount = 5;
  r.SetCustomerNumber("C-1");
  r.slaEnd.SetRaw(0x01020304);
  const auto b = r.ToBytes();
  EXPECT_EQ(U32At(b, 136), 0x11223344u);
  EXPECT_EQ(U32At(b, 140), 0x80000002u);
  EXPECT_EQ(b[32], 9);
  EXPECT_EQ(b[34], 0xFE);
  EXPECT_EQ(b[35], 0xFF);
  EXPECT_EQ(b[48], 0x0C);
  EXPECT_EQ(b[49], 0x30);
  EXPECT_EQ(U32At(b, 92), 0xC0A80001u);
  EXPECT_EQ(b[112], 0x13);
  EXPECT_EQ(b[113], 0x60);
  EXPECT_EQ(U32At(b, 124), 0xAABBCCDDu);
  EXPECT_EQ(U32At(b, 160), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(b, 164), 0xFFFF7FFFu);
  EXPECT_EQ(b[172], 24);
  EXPECT_EQ(b[176], 30);
  EXPECT_EQ(std::memcmp(b.data() + 180, "srv01\0", 6), 0);
  EXPECT_EQ(b[308], 'M');  // UTF-16 little-endian
  EXPECT_EQ(b[309], 0);
  EXPECT_EQ(b[310], 'a');
  EXPECT_EQ(b[628], 0x02);
  EXPECT_EQ(b[629], 0x01);
  EXPECT_EQ(b[756], 0xFE);
  EXPECT_EQ(b[757], 0xFF);
  EXPECT_EQ(U32At(b, 820), 5u);
  EXPECT_EQ(std::memcmp(b.data() + 956, "C-1\0", 4), 0);
  EXPECT_EQ(U32At(b, 972), 0x01020304u);
}

TEST(DynamicDataImage, ReadsAHandMadeImage) {
  std::array<std::uint8_t, 1024> b{};
  b[32] = 0;                                   // user
  b[34] = 0xFF, b[35] = 0xFF;                  // default device domain
  b[52] = 2;                                   // 2 logins allowed
  b[136] = 0x2A;                               // record id 42
  b[150] = 3;                                  // logged on to 3 devices
  std::memcpy(b.data() + 180, "jdoe", 4);
  const char16_t full[] = u"Jane Doe";
  std::memcpy(b.data() + 308, full, sizeof(full) - 2);
  std::memcpy(b.data() + 940, "0123456789ABCDEF", 16);  // a full field, no zero
  DynamicDataImage image;
  ASSERT_TRUE(DynamicDataImage::FromBytes(b, image));
  const DynamicData r(image);
  EXPECT_EQ(r.recordId, 42u);
  EXPECT_EQ(r.basic.domainId, 0xFFFF);
  EXPECT_EQ(r.Name(), "jdoe");
  EXPECT_EQ(r.Description(), "Jane Doe");
  EXPECT_EQ(r.SlaNumber(), "0123456789ABCDEF");
  EXPECT_TRUE(r.IsStatusAlert());
  EXPECT_EQ(r.StatusText(), "Using 3 devices (2 allowed). ");
}

// ---- Construction ----

TEST(DynamicData, DefaultsPerType) {
  struct Case {
    int type;
    int interval;
    int selection;
  };
  for (const Case c : {Case{0, 24, 0}, Case{1, 24, 1}, Case{2, 24, 1}, Case{3, 8, 3}, Case{9, 8, 3},
                       Case{20, 8, 3}, Case{21, 8, 3}, Case{10, 24, 1}, Case{99, 24, 1}}) {
    const DynamicData r(static_cast<std::uint8_t>(c.type));
    EXPECT_EQ(r.basic.deviceType, c.type);
    EXPECT_EQ(r.auditInterval, c.interval) << c.type;
    EXPECT_EQ(r.auditSelection, c.selection) << c.type;
    EXPECT_EQ(r.flags, kDefaultFlags) << c.type;
    EXPECT_EQ(r.optionsA, 0xFFFFFFFFu);
    EXPECT_EQ(r.optionsB, 0xFFFF7FFFu);
    EXPECT_EQ(r.auditSpread, 30);
    EXPECT_TRUE(r.firstSeen.IsSet());
  }
  const DynamicData plain;
  EXPECT_EQ(plain.flags, kDefaultFlags);
  EXPECT_FALSE(plain.firstSeen.IsSet());
  const DynamicDataBasic basic;
  const DynamicDataPlus plus;
  const std::array<std::uint8_t, 64> zeros{};
  EXPECT_EQ(std::memcmp(&basic, zeros.data(), 64), 0);
  EXPECT_EQ(std::memcmp(&plus, zeros.data(), 64), 0);
}

TEST(DynamicData, LoadableUnlessDeletedOrWithoutDomain) {
  DynamicData r(1);
  r.basic.domainId = 5;
  EXPECT_TRUE(r.IsLoadable());
  r.flags |= kDdDeleted;
  EXPECT_FALSE(r.IsLoadable());
  r.flags &= ~kDdDeleted;
  r.basic.domainId = 0;
  EXPECT_FALSE(r.IsLoadable());
}

// ---- Chain ----

TEST(DynamicData, CopiesTheImageButNotTheLink) {
  DynamicData head(1);
  head.SetNext(std::make_unique<DynamicData>(2));
  head.Next()->recordId = 7;
  DynamicData copy(head);
  EXPECT_EQ(copy.Next(), nullptr);
  DynamicData other(3);
  other.recordId = 9;
  head = other;
  EXPECT_EQ(head.recordId, 9u);
  ASSERT_NE(head.Next(), nullptr);  // assignment keeps the link
  EXPECT_EQ(head.Next()->recordId, 7u);
  auto detached = head.DetachNext();
  EXPECT_EQ(head.Next(), nullptr);
  EXPECT_EQ(detached->recordId, 7u);
}

TEST(DynamicData, DestroysALongChainWithoutRecursing) {
  auto head = std::make_unique<DynamicData>(1);
  DynamicData* tail = head.get();
  for (int i = 0; i < 300000; ++i) {
    tail->SetNext(std::make_unique<DynamicData>(1));
    tail = tail->Next();
  }
  head.reset();  // would overflow the stack if each record destroyed the next recursively
  SUCCEED();
}

TEST(DynamicData, AFreedChainsMemoryServesTheNextNodes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "nodes are not pooled under Address Sanitizer";
#else
  // While a model holds nodes, a freed chain's memory stays in the node pool
  // for the nodes built next (a re-mount's pattern); a chain longer than one
  // batch of FreeChain goes back whole.
  const auto build = [](int count, std::set<const void*>* addresses) {
    DynamicData::ReserveNodes(static_cast<std::size_t>(count));
    std::unique_ptr<DynamicData> head;
    for (int i = 0; i < count; ++i) {
      auto node = std::make_unique<DynamicData>(1);
      if (addresses) addresses->insert(node.get());
      node->SetNext(std::move(head));
      head = std::move(node);
    }
    return head;
  };
  std::set<const void*> freed;
  auto held = build(1000, nullptr);
  DynamicData::FreeChain(build(1000, &freed));
  std::set<const void*> reused;
  auto next = build(1000, &reused);
  EXPECT_EQ(reused, freed);
  DynamicData::FreeChain(std::move(next));
  DynamicData::FreeChain(nullptr);
#endif
}

// A batch's nodes are built from stored images, as many as were asked from
// the pool at once and more by plain new; they free as any node does, and
// what was not built on goes back with the batch.
TEST(DynamicData, NodesOfABatch) {
  DynamicData stored(3);
  stored.recordId = 42;
  stored.SetName("from the file");
  stored.nextSlot = 7;  // a stored chain slot is never taken over
  std::unique_ptr<DynamicData> head;
  {
    DynamicData::NodeBatch batch(3);
    for (int i = 0; i < 5; ++i) {
      auto node = batch.Make(stored.Image());
      EXPECT_EQ(node->Name(), "from the file");
      EXPECT_EQ(node->recordId, 42u);
      EXPECT_EQ(node->nextSlot, 0u);
      EXPECT_EQ(node->Next(), nullptr);
      node->SetNext(std::move(head));
      head = std::move(node);
    }
    DynamicData::NodeBatch unused(100);
  }
  int length = 0;
  for (const DynamicData* n = head.get(); n != nullptr; n = n->Next()) ++length;
  EXPECT_EQ(length, 5);
  DynamicData::FreeChain(std::move(head));
}

// ---- Id lists ----

TEST(DynamicData, FullListsRefuseAndLeaveTheNeighboursAlone) {
  DynamicData r(1);
  for (int id = 1; id <= 64; ++id) ASSERT_TRUE(r.AddMonitorId(static_cast<std::int16_t>(id)));
  for (int id = 1; id <= 32; ++id) ASSERT_TRUE(r.AddResponseId(static_cast<std::int16_t>(100 + id)));
  r.trackingCount = 0x01020304;
  const auto before = r.ToBytes();
  EXPECT_FALSE(r.AddMonitorId(65));
  EXPECT_FALSE(r.AddResponseId(133));
  EXPECT_EQ(r.ToBytes(), before);
  EXPECT_EQ(r.trackingCount, 0x01020304u);
  EXPECT_TRUE(r.HasMonitorId(64));
  EXPECT_TRUE(r.HasResponseId(132));
  EXPECT_FALSE(r.AddMonitorId(5));  // already present
}

TEST(DynamicData, RemovingTheFirstIdKeepsTheOthersInOrder) {
  DynamicData r(1);
  r.AddMonitorId(3);
  r.AddMonitorId(8);
  r.AddMonitorId(5);
  EXPECT_TRUE(r.RemoveMonitorId(3));
  EXPECT_FALSE(r.RemoveMonitorId(3));
  EXPECT_EQ(r.monitorIds[0], 8);
  EXPECT_EQ(r.monitorIds[1], 5);
  EXPECT_EQ(r.monitorIds[2], 0);
  EXPECT_FALSE(r.HasMonitorId(3));
  EXPECT_FALSE(r.HasResponseId(8));  // the lists are separate
}

// ---- Texts ----

TEST(DynamicData, FixedTextFields) {
  DynamicData r(1);
  r.SetCustomerNumber("ABCDEFGHIJKLMNOP");  // exactly 16 characters
  EXPECT_EQ(r.CustomerNumber(), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(r.slaEnd.Raw(), 0u);  // the next field is untouched
  r.SetCustomerNumber("ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(r.CustomerNumber(), "ABCDEFGHIJKLMNOP");
  r.SetName(std::string(200, 'x'));
  EXPECT_EQ(r.Name().size(), 127u);
  EXPECT_EQ(r.name[127], 0);
}

TEST(DynamicData, DescriptionKeepsItsHead) {
  DynamicData r(1);
  SetHeadAndDescription(r, "file server|old");
  EXPECT_EQ(r.DescriptionHead(), "file server");
  EXPECT_EQ(r.Description(), "old");
  r.SetDescription("new");
  EXPECT_EQ(r.DescriptionHead(), "file server");
  EXPECT_EQ(r.Description(), "new");
  r.SetDescription("");
  EXPECT_EQ(r.DescriptionHead(), "");
  EXPECT_EQ(r.Description(), "");
  r.SetDescription("plain");
  r.SetDescription("other");
  EXPECT_EQ(r.Description(), "other");
  EXPECT_EQ(r.DescriptionHead(), "");
  r.SetDescription(std::string(300, 'y'));
  EXPECT_EQ(r.Description().size(), 160u);
  r.SetDescription("Größe");
  EXPECT_EQ(r.Description(), "Größe");
}

TEST(DynamicData, DisplayNames) {
  DynamicData device(1);
  device.SetName("srv01");
  SetHeadAndDescription(device, "file server|Main file store");
  EXPECT_EQ(device.DisplayName(2), u"srv01 (file server)");
  EXPECT_EQ(device.DisplayName(0), u"srv01");
  device.SetDescription("");
  SetHeadAndDescription(device, "SRV01|x");
  EXPECT_EQ(device.DisplayName(2), u"srv01");  // the head equals the name
  device.SetDescription("");
  SetHeadAndDescription(device, "same|SAME");
  EXPECT_EQ(device.DisplayName(2), u"srv01");  // the head equals the description

  DynamicData user(0);
  user.SetName("jdoe");
  user.SetDescription("Jane Doe");
  EXPECT_EQ(user.DisplayName(1), u"Jane Doe (jdoe)");
  EXPECT_EQ(user.DisplayName(0), u"jdoe");
  user.SetDescription("");
  EXPECT_EQ(user.DisplayName(1), u"jdoe");
}

// A "|" typed in a description is part of it: it never makes a head that
// the lists show after the name. The record keeps the text through its
// stored bytes; a head the engine made from a device's answer stays.
TEST(DynamicData, ATypedBarStaysInTheDescriptionThroughTheStoredRecord) {
  struct Case {
    const char* what;
    const char* engineText;  // the engine's "head|description" first, or null
    const char* typed;
    const char* head;
    std::u16string shown;
  };
  const Case cases[] = {
      {"a bar in a plain description", nullptr, "<b>&\"';)|Rack 7", "", u"device1011"},
      {"a leading bar", nullptr, "|left", "", u"device1011"},
      {"two bars", nullptr, "a|b|c", "", u"device1011"},
      {"no bar", nullptr, "Rack 7", "", u"device1011"},
      {"a bar under the engine's head", "sw-core|Cisco IOS", "uplink|spare", "sw-core", u"device1011 (sw-core)"},
      {"no bar under the engine's head", "sw-core|Cisco IOS", "uplink", "sw-core", u"device1011 (sw-core)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DynamicData typed(1);
    typed.SetName("device1011");
    if (c.engineText != nullptr) SetHeadAndDescription(typed, c.engineText);
    typed.SetDescription(c.typed);
    const auto bytes = typed.ToBytes();
    DynamicData read(1);
    ASSERT_TRUE(DynamicData::FromBytes(bytes, read.Image()));
    EXPECT_EQ(read.Description(), c.typed);
    EXPECT_EQ(read.DescriptionHead(), c.head);
    EXPECT_EQ(read.DisplayName(2), c.shown);
    // Typed again over itself, the text stays as it is.
    read.SetDescription(read.Description());
    EXPECT_EQ(read.Description(), c.typed);
    EXPECT_EQ(read.DescriptionHead(), c.head);
  }

  // A user's full name with a bar shows whole beside the login name.
  DynamicData user(0);
  user.SetName("jdoe");
  user.SetDescription("Doe|Jane");
  EXPECT_EQ(user.Description(), "Doe|Jane");
  EXPECT_EQ(user.DisplayName(1), u"Doe|Jane (jdoe)");
}

TEST(DynamicData, RoleAuditAndCountTexts) {
  DynamicData r(3);
  EXPECT_EQ(r.RoleText(), "");
  r.basic.serverTypes = 0x10 | 0x4 | 0x02000000 | 0x01000000;
  EXPECT_EQ(r.RoleText(), "Domain controller. MS SQL Server. Terminal Server. Cluster.");
  r.basic.serverTypes = 0;
  r.basic.hardwareBits = kHwVirtualMachine;
  EXPECT_EQ(r.RoleText(), "Virtual Server.");
  r.auditSelection = kAuditServer | kAuditMultimedia;
  r.flags |= kDdAdvancedAudit;
  EXPECT_EQ(r.AuditSelectionText(), "Server. Multimedia. Other audit. Advanced audit. ");
  r.auditSelection = kAuditBase;
  r.flags &= ~kDdAdvancedAudit;
  EXPECT_EQ(r.AuditSelectionText(), "");
  EXPECT_EQ(r.NotificationCountText(), "");
  r.notificationCount = 4;
  r.basic.openEvents = 2;
  EXPECT_EQ(r.NotificationCountText(), "4 notifications. ");
  EXPECT_EQ(r.EventCountText(), "2 events. ");
  EXPECT_EQ(r.TypeName(), "Server");
}

TEST(DynamicData, DeviceStatus) {
  DynamicData r(1);
  SetPingOnline(r.basic.pingResult, false);
  r.basic.watchCode = kWatchOffline;
  EXPECT_TRUE(r.IsStatusAlert());
  EXPECT_EQ(r.StatusText(), "Device is offline. ");
  r.basic.watchCode = kWatchOnline;
  EXPECT_FALSE(r.IsStatusAlert());
  SetPingOnline(r.basic.pingResult, true);
  EXPECT_TRUE(r.IsStatusAlert());
  EXPECT_EQ(r.StatusText(), "The device is online. ");
  r.basic.watchCode = kWatchUserLoggedOn;
  EXPECT_FALSE(r.IsStatusAlert());
  r.basic.loggedOnUserId = 12;
  EXPECT_EQ(r.StatusText(), "A user is logged in. ");
  r.basic.watchCode = kWatchNone;
  r.basic.auditError = 2;
  EXPECT_TRUE(r.IsStatusAlert());
  EXPECT_EQ(r.StatusText(), "Access denied. ");
}

TEST(DynamicData, OperatingSystemAndAddresses) {
  DynamicData r(1);
  r.SetName("pc7");
  EXPECT_EQ(r.ConnectTarget(false), "pc7");  // no address
  r.plus.identity.ipv4 = 0xC0A8010A;
  EXPECT_EQ(r.plus.identity.IPv4Text(), "192.168.1.10");
  EXPECT_EQ(r.ConnectTarget(false), "pc7");  // connect by name is on by default
  EXPECT_EQ(r.ConnectTarget(true), "192.168.1.10");
  r.optionsA &= ~kDdOptionConnectByName;
  EXPECT_EQ(r.ConnectTarget(false), "192.168.1.10");
  EXPECT_EQ(r.plus.identity.IPv6Text(), "");
  r.plus.identity.ipv6[0] = 0x20010DB8;
  r.plus.identity.ipv6Word3 = 0x00000001;
  EXPECT_EQ(r.plus.identity.IPv6Text(), "2001:db8::1");
  r.plus.identity.ieVersion = 0x60;
  EXPECT_EQ(r.plus.identity.InternetExplorerVersion(), "6.0");
  r.plus.identity.osVersion = 0x5012;
  EXPECT_EQ(r.plus.identity.OsMajorVersion(), 5);
  EXPECT_EQ(r.plus.identity.OsMinorVersion(), 1);
  EXPECT_EQ(r.plus.identity.OsServicePack(), 2);
  EXPECT_TRUE(r.HasRemoteDesktop());  // major version above 4
  r.plus.identity.osVersion = 0x4006;
  EXPECT_FALSE(r.HasRemoteDesktop());
  r.plus.identity.suiteFlags = 0x10;
  EXPECT_TRUE(r.HasRemoteDesktop());
  r.plus.identity.suiteFlags = -32768;
  EXPECT_TRUE(r.HasRemoteDesktop());
  r.plus.identity.suiteFlags = 0;
  r.plus.identity.osVersion = 0x6010;
  EXPECT_TRUE(r.HasRemoteDesktop());
}

// ---- State ----

TEST(DynamicData, ObsoleteAndImages) {
  DynamicData r(1);
  r.obsoleteDays = 10;
  EXPECT_FALSE(r.IsObsoleteAt(At(2024, 6, 1)));  // never seen
  EXPECT_EQ(r.ObsoleteDateText(), "Never");
  r.lastSeen = Tag(2024, 5, 1, 12, 0);
  EXPECT_FALSE(r.IsObsoleteAt(At(2024, 5, 11, 12, 0)));
  EXPECT_TRUE(r.IsObsoleteAt(At(2024, 5, 11, 12, 1)));
  EXPECT_EQ(r.ObsoleteDateText(), "2024.05.11");
  SetPingOnline(r.basic.pingResult, true);
  EXPECT_FALSE(r.IsObsoleteAt(At(2030, 1, 1)));
  EXPECT_EQ(r.StatusImageIndex(), 15);
  EXPECT_EQ(r.ImageIndex(true), 59);
  r.obsoleteDays = 0;
  EXPECT_EQ(r.ObsoleteDateText(), "Never");
  r.basic.pingResult = 0x8000;
  r.lastSeen = Tag(2000, 1, 1);
  r.obsoleteDays = 1;
  EXPECT_EQ(r.ImageIndex(false), 17);
  EXPECT_EQ(r.ImageIndex(true), 59);  // the plain image ignores age and state
  EXPECT_EQ(r.StatusImageIndex(), 19);
  r.obsoleteDays = 0;
  EXPECT_EQ(r.ImageIndex(false), 62);  // computer, offline
  EXPECT_EQ(r.StatusImageIndex(), 17);
}

TEST(DynamicData, DeadlineDriveAndCpuLoad) {
  DynamicData r(1);
  EXPECT_FALSE(r.DeadlinePassedAt(At(2024, 1, 1)));
  r.taskDeadline = Tag(2024, 1, 1, 10, 0);
  EXPECT_TRUE(r.DeadlinePassedAt(At(2024, 1, 1, 10, 1)));
  EXPECT_FALSE(r.DeadlinePassedAt(At(2024, 1, 1, 9, 59)));

  r.SetMaxDriveAuto(true);
  r.SetMaxDrive(2);
  EXPECT_EQ(r.maxDrive, 0x80 | 3);
  r.SetMaxDrive(30);
  EXPECT_EQ(r.maxDrive, 0x80 | 26);
  r.SetMaxDriveAuto(false);
  r.SetMaxDrive(0xF0);  // negative as a signed byte
  EXPECT_EQ(r.maxDrive, 3);

  r.basic.SetCpuLoad(150);
  EXPECT_EQ(r.basic.cpuLoad, 0xE4);
  EXPECT_EQ(r.basic.CpuLoad(), 0);  // not online
  SetPingOnline(r.basic.pingResult, true);
  EXPECT_EQ(r.basic.CpuLoad(), 100);
  r.basic.SetCpuLoad(-1);
  EXPECT_EQ(r.basic.cpuLoad, 0);
  r.basic.SetCpuLoad(42);
  EXPECT_EQ(r.basic.CpuLoad(), 42);
  r.basic.cpuLoad = 50;  // an older plain value
  EXPECT_EQ(r.basic.CpuLoad(), 50);
  r.basic.cpuLoad = 0x70;  // above 100 without bit 7
  EXPECT_EQ(r.basic.CpuLoad(), 0);
}

TEST(DynamicData, CountsWithTheDomainsAssignments) {
  DomainWorkGroup domain;
  domain.AddMonitorId(10);
  domain.AddMonitorId(11);
  domain.AddMonitorId(12);  // not in the chain
  domain.AddResponseId(20);
  domain.AddResponseId(21);
  auto monitors = std::make_unique<MonitorObject>();
  monitors->Image().id = 10;  // kind 0: fits every device
  auto userMonitor = std::make_unique<MonitorObject>();
  userMonitor->Image().id = 11;
  userMonitor->Image().kind = 64;  // fits users only
  monitors->SetNext(std::move(userMonitor));

  DynamicData device(1);
  device.AddMonitorId(1);
  device.AddResponseId(2);
  EXPECT_EQ(device.MonitorCount(&domain, monitors.get()), 2);
  EXPECT_EQ(device.MonitorCount(nullptr, monitors.get()), 1);
  EXPECT_EQ(device.ResponseCount(&domain), 3);
  DynamicData user(0);
  EXPECT_EQ(user.MonitorCount(&domain, monitors.get()), 1);
  device.flags &= ~(kDdInheritMonitors | kDdInheritResponses);
  EXPECT_EQ(device.MonitorCount(&domain, monitors.get()), 1);
  EXPECT_EQ(device.ResponseCount(&domain), 1);
  device.optionsA &= ~kDdOptionMonitors;
  device.optionsB &= ~kDdOptionBResponses;
  EXPECT_EQ(device.MonitorCount(&domain, monitors.get()), 0);
  EXPECT_EQ(device.ResponseCount(&domain), 0);
}

// ---- Asset values ----

TEST(DynamicData, AssetValues) {
  DynamicData r(1);
  r.purchaseValue = 1000;
  r.purchaseDate = Tag(2022, 6, 15);
  r.SetDevaluationPercent(20);
  EXPECT_EQ(r.DevaluationPercent(), 20u);
  EXPECT_EQ(r.DevaluationAmount(), 0u);
  EXPECT_DOUBLE_EQ(r.CurrentValueAt(At(2024, 1, 2)), 600);
  r.SetDevaluationAmount(600);
  EXPECT_EQ(r.DevaluationPercent(), 0u);
  EXPECT_DOUBLE_EQ(r.CurrentValueAt(At(2024, 1, 2)), 0);  // not negative
  EXPECT_DOUBLE_EQ(r.CurrentValueAt(At(2022, 1, 1)), 1000);  // before the purchase
  r.SetDevaluationMode(true);
  EXPECT_EQ(r.DevaluationPercent(), 600u);
  r.SetDevaluationMode(false);
  EXPECT_EQ(r.DevaluationAmount(), 600u);

  r.purchaseDate = Tag(2024, 1, 31);
  r.SetWarrantyMonths(1);
  EXPECT_EQ(r.WarrantyEndDate().DateText(), "2024-02-29");
  EXPECT_TRUE(r.UnderWarrantyAt(At(2024, 3, 1)));
  EXPECT_FALSE(r.UnderWarrantyAt(At(2024, 3, 1, 0, 1)));
  r.SetWarrantyMonths(256);
  EXPECT_EQ(r.warrantyMonths, 1);
  r.SetWarrantyMonths(0);
  EXPECT_FALSE(r.UnderWarrantyAt(At(2024, 2, 1)));

  EXPECT_FALSE(r.SlaActiveAt(At(2024, 1, 1)));
  r.slaEnd = Tag(2024, 5, 1);
  EXPECT_TRUE(r.SlaActiveAt(At(2024, 5, 2)));
  EXPECT_FALSE(r.SlaActiveAt(At(2024, 5, 2, 0, 1)));
}

TEST(DynamicData, NetPresentValueOfNothingIsZero) {
  DynamicData r(1);
  EXPECT_EQ(r.NetPresentValue(5, 2), 0);
  r.purchaseValue = 1210;
  r.purchaseDate.SetNow();
  EXPECT_NEAR(r.NetPresentValue(10, 2), 1000, 1e-9);
  EXPECT_EQ(r.NetPresentValue(-100, 1), 0);  // division by zero
}

// ---- Merge and upgrade ----

TEST(DynamicData, MergeRules) {
  DynamicData a(1);
  DynamicData b(1);
  a.recordId = 1;
  b.recordId = 2;
  a.basic.domainId = b.basic.domainId = 4;
  a.firstSeen = Tag(2024, 3, 1);
  a.lastSeen = Tag(2024, 3, 10);
  b.firstSeen = Tag(2024, 3, 5);
  b.lastSeen = Tag(2024, 3, 20);
  EXPECT_FALSE(a.CanMerge(b));  // overlapping periods
  std::uint32_t first = 0, second = 0;
  EXPECT_FALSE(a.Merge(b, first, second));

  b.lastSeen.SetRaw(0);  // never seen
  EXPECT_TRUE(a.CanMerge(b));
  b.lastSeen = Tag(2024, 3, 20);
  b.firstSeen = Tag(2024, 3, 11);
  EXPECT_TRUE(a.CanMerge(b));  // after this one's last sighting

  DynamicData user(0);
  user.basic.domainId = 4;
  EXPECT_FALSE(a.CanMerge(user));
  DynamicData otherDomain(b);
  otherDomain.basic.domainId = 5;
  EXPECT_FALSE(a.CanMerge(otherDomain));
  DynamicData online(b);
  SetPingOnline(online.basic.pingResult, true);
  EXPECT_TRUE(a.CanMerge(online));
  SetPingOnline(a.basic.pingResult, true);
  EXPECT_FALSE(a.CanMerge(online));
  a.basic.pingResult = 0;

  a.AddMonitorId(1);
  b.AddMonitorId(1);
  b.AddMonitorId(2);
  b.AddResponseId(9);
  a.trackingCount = 3;
  b.trackingCount = 4;
  a.auditCount = 1;
  b.auditCount = 2;
  a.obsoleteDays = 30;
  b.obsoleteDays = 90;
  a.maxDrive = 0x80 | 5;  // found automatically
  b.maxDrive = 4;         // fixed by the administrator wins
  b.lastAudit = Tag(2024, 3, 19);
  ASSERT_TRUE(a.Merge(b, first, second));
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(a.monitorIds[0], 1);
  EXPECT_EQ(a.monitorIds[1], 2);
  EXPECT_EQ(a.monitorIds[2], 0);
  EXPECT_TRUE(a.HasResponseId(9));
  EXPECT_FALSE(a.HasMonitorId(9));
  EXPECT_EQ(a.trackingCount, 7u);
  EXPECT_EQ(a.auditCount, 3u);
  EXPECT_EQ(a.obsoleteDays, 90);
  EXPECT_EQ(a.maxDrive, 4);
  EXPECT_EQ(a.firstSeen, Tag(2024, 3, 1));
  EXPECT_EQ(a.lastSeen, Tag(2024, 3, 20));
  EXPECT_EQ(a.lastAudit, Tag(2024, 3, 19));  // the only set one is kept

  DynamicData earlier(1);
  earlier.recordId = 3;
  earlier.basic.domainId = 4;
  earlier.firstSeen = Tag(2023, 1, 1);
  earlier.lastSeen = Tag(2023, 2, 1);
  ASSERT_TRUE(a.Merge(earlier, first, second));
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(a.firstSeen, Tag(2023, 1, 1));
}

TEST(DynamicData, UpgradesOlderUserRecords) {
  DynamicData user(0);
  user.taskDeadline.SetRaw(0x00030002);  // the old 32-bit count: 0x30002 devices
  user.UpgradeRecord();
  EXPECT_EQ(user.devicesInUse, 2);
  EXPECT_TRUE(user.IsOnline());
  EXPECT_EQ(user.taskDeadline.Raw(), 0u);

  DynamicData idle(0);
  idle.UpgradeRecord();
  EXPECT_EQ(idle.basic.pingResult, 0);

  DynamicData old(0);
  old.flags = 0x00003FF0 | 0x1;
  old.UpgradeUserFlagWord();
  EXPECT_EQ(old.auditSelection, 0x3FF0);
  EXPECT_EQ(old.flags, 0x1u | 0x20000 | 0x40000);
}

}  // namespace
}  // namespace qv
