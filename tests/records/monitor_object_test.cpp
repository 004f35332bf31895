#include "common/records/monitor_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/date_time.h"

namespace qv {
namespace {

const std::string kSpan = "<span style='font-family: sans-serif'>";

std::uint32_t Ip(int a, int b, int c, int d) {
  return (static_cast<std::uint32_t>(a) << 24) | (b << 16) | (c << 8) | d;
}

void SetQuery(MonitorObject& m, std::uint8_t kind, std::uint16_t valueKind, std::uint16_t comparison) {
  m.Image().kind = kind;
  m.Image().query.valueKind = valueKind;
  m.Image().query.comparison = comparison;
}

TEST(MonitorDescription, QueryTextsAreEscapedAndReadBackPlain) {
  MonitorObject wmi;
  SetQuery(wmi, kMonitorKindWmi, kValueKindString, 1);
  wmi.SetLocation("root<x>");
  wmi.SetQueryText("SELECT * FROM A WHERE N='a&b'");
  wmi.SetExpectedText("<script>alert(1)</script>");
  const std::string description = wmi.Description();
  EXPECT_EQ(description, "Query " + kSpan + "SELECT * FROM A WHERE N=&#39;a&amp;b&#39;</span>. Namespace " + kSpan +
                             "root&lt;x&gt;</span>. Create event if " + kSpan +
                             "equal to &lt;script&gt;alert(1)&lt;/script&gt;</span>. ");
  EXPECT_EQ(wmi.DescriptionPlain(),
            "Query 'SELECT * FROM A WHERE N='a&b''. Namespace 'root<x>'. Create event if 'equal to "
            "<script>alert(1)</script>'. ");
}

TEST(MonitorDescription, WmiBooleanAndTheOtherValueKinds) {
  MonitorObject wmi;
  SetQuery(wmi, kMonitorKindWmi, kValueKindBoolean, 1);
  wmi.SetLocation("root\\cimv2");
  wmi.SetQueryText("SELECT State FROM Win32_Service");
  wmi.Image().query.expectedBool = 1;
  const std::string head = "Query " + kSpan + "SELECT State FROM Win32_Service</span>. Namespace " + kSpan +
                           "root\\cimv2</span>. Create event if " + kSpan;
  EXPECT_EQ(wmi.Description(), head + "equal to True</span>. ");
  wmi.Image().query.expectedBool = 0;
  EXPECT_EQ(wmi.Description(), head + "equal to False</span>. ");

  struct Case {
    std::uint16_t valueKind;
    std::uint16_t comparison;
    std::string expected;
  };
  const Case cases[] = {
      {kValueKindString, 2, "not equal to Running"}, {kValueKindNumber, 4, "above or equal 3.5"},
      {kValueKindDate, 5, "below 2024-03-05"},       {kValueKindOldNumber, 3, "above "},  // older form: no value
      {kValueKindNumber, 9, "unknown 3.5"},
  };
  for (const auto& c : cases) {
    wmi.Image().query.valueKind = c.valueKind;
    wmi.Image().query.comparison = c.comparison;
    wmi.SetExpectedText("Running");
    wmi.Image().query.expectedNumber =
        c.valueKind == kValueKindDate ? DateTime::FromDate(2024, 3, 5)->Value() + 0.5 : 3.5;
    EXPECT_EQ(wmi.Description(), head + c.expected + "</span>. ") << c.valueKind;
  }
}

TEST(MonitorDescription, SnmpNormalisesTheObjectId) {
  MonitorObject snmp;
  SetQuery(snmp, kMonitorKindSnmp, kValueKindNumber, 3);
  snmp.SetLocation("1.1.0");
  snmp.Image().query.expectedNumber = 80;
  EXPECT_EQ(snmp.Description(),
            "Query " + kSpan + ".1.3.6.1.2.1.1.1.0</span>. Create event if " + kSpan + "above 80</span>. ");
}

TEST(MonitorDescription, DiskAndMemorySentencesInOrder) {
  MonitorObject m;
  m.Image().kind = kMonitorKindDiskMemory;
  auto& d = m.Image().diskMemory;
  d.diskSetup = kCheckEnabled | kCheckAbsolute;
  d.diskEventGb = 5;
  d.diskNotifyGb = 10;
  d.diskRelative = (7u << 16) | 15;  // not asked for
  d.memorySetup = kCheckEnabled | kCheckRelative;
  d.memoryRelative = (10u << 16) | 20;
  EXPECT_EQ(m.Description(),
            "Create event if the amount of free disk space is below: 5GB <small>(Notification level: 10GB)</small>. "
            "Create event if the amount of free memory is below: 10% <small>(Notification level: 20%)</small>. ");
  d.diskSetup = kCheckEnabled | kCheckRelative;
  d.memorySetup = kCheckAbsolute;  // not enabled
  EXPECT_EQ(m.Description(),
            "Create event if the amount of free disk space is below: 7%. <small>(Notification level: 15%)</small>. ");
  d.memorySetup = kCheckEnabled | kCheckAbsolute;
  d.memoryEventMb = 256;
  d.memoryNotifyMb = 512;
  d.diskSetup = 0;
  EXPECT_EQ(m.Description(),
            "Create event if the amount of free memory is below: 256MB <small>(Notification level: 512MB)</small>. ");
}

TEST(MonitorDescription, UserLoginControlModesAndNotification) {
  MonitorObject m;
  m.Image().kind = kMonitorKindUserLogin;
  auto& u = m.Image().user;
  u.mode = 2;
  u.loginCount = 3;
  EXPECT_EQ(m.Description(), "Create event if the user exceeds 3 simultaneously logins.");
  u.mode = 0;
  EXPECT_EQ(m.Description(),
            "Create event if the user exceeds the number of allowed simultaneously logins that is defined for the "
            "particular user.");
  u.mode = 7;
  EXPECT_EQ(m.Description(), "");
  u.mode = 1;
  m.Image().options = kMonitorNotifyUser;
  u.channel = kChannelMessageService | kChannelMail;
  EXPECT_EQ(m.Description(),
            "Create event if the user is online. <small>(Send notification to the user via the 'Send message' "
            "service)</small>");
  u.mode = 3;
  u.channel = kChannelMail;
  EXPECT_EQ(m.Description(),
            "Create event if the user is a local user. <small>(Send notification to the user by email)</small>");
  u.channel = 0;
  EXPECT_EQ(m.Description(),
            "Create event if the user is a local user. <small>(Send notification to the user)</small>");
}

TEST(MonitorDescription, PortScanOrPing) {
  MonitorObject m;
  m.Image().kind = kMonitorKindPort;
  EXPECT_EQ(m.Description(), "Ping ");
  m.SetPort(0, 80, true);
  m.SetPort(1, 443, true);
  m.SetPort(2, 25, false);
  m.SetPort(3, 22, true);  // after an unchecked slot: not counted
  EXPECT_EQ(m.Description(), "Scan 2 ports. ");
  EXPECT_FALSE(m.SetPort(128, 1, true));
  for (int slot = 0; slot < 128; ++slot) m.SetPort(slot, static_cast<std::uint16_t>(1000 + slot), true);
  EXPECT_EQ(m.Description(), "Scan 128 ports. ");
}

TEST(MonitorDescription, IpRangeWithExclusions) {
  MonitorObject m;
  m.Image().kind = kMonitorKindIpRange;
  auto& p = m.Image().ports;
  p.firstAddress = Ip(10, 0, 0, 1);
  p.lastAddress = Ip(10, 0, 0, 10);
  p.rangeFlags[1] = 1;
  p.rangeFlags[6] = 1;
  p.rangeFlags[3] = 2;  // bit 0 clear: not excluded
  m.SetPort(0, 80, true);
  EXPECT_EQ(m.Description(),
            "Scan 1 ports. IP range from 10.0.0.1 to 10.0.0.10 <small>(Excluding 10.0.0.2, 10.0.0.7)</small>.");
  EXPECT_EQ(IPRangeSize(m, false), 10);
  EXPECT_EQ(IPRangeSize(m, true), 8);
  // A flag byte past the end of the range excludes nothing.
  p.rangeFlags[20] = 1;
  EXPECT_EQ(IPRangeSize(m, true), 8);
  EXPECT_EQ(m.Description().find("10.0.0.21"), std::string::npos);

  MonitorObject empty;
  empty.Image().kind = kMonitorKindIpRange;
  EXPECT_EQ(empty.Description(), "Ping IP range from N/A to N/A");
  EXPECT_EQ(IPRangeSize(empty, true), 1);
  empty.Image().ports.firstAddress = Ip(10, 0, 0, 9);
  empty.Image().ports.lastAddress = Ip(10, 0, 0, 1);
  EXPECT_EQ(IPRangeSize(empty, false), 0);
}

TEST(MonitorDescription, LargeRangeFlagsOnlyTheFirst256) {
  MonitorObject m;
  m.Image().kind = kMonitorKindIpRange;
  m.Image().ports.firstAddress = Ip(10, 0, 0, 0);
  m.Image().ports.lastAddress = Ip(10, 0, 3, 255);
  std::memset(m.Image().ports.rangeFlags, 1, 256);
  EXPECT_EQ(IPRangeSize(m, false), 1024);
  EXPECT_EQ(IPRangeSize(m, true), 768);
}

TEST(RangeAddressesTest, RangesAreBoundedAndOnlyFlaggedAddressesExcluded) {
  MonitorObject m;
  auto& ports = m.Image().ports;
  // Inverted: nothing.
  ports.firstAddress = 20;
  ports.lastAddress = 10;
  EXPECT_TRUE(RangeAddresses(m.Image().ports).empty());
  // Wider than the flag bytes: only the first 256 can be excluded.
  ports.firstAddress = 1000;
  ports.lastAddress = 1299;
  for (auto& flag : ports.rangeFlags) flag = 1;
  const auto addresses = RangeAddresses(m.Image().ports);
  ASSERT_EQ(addresses.size(), 300u);
  EXPECT_TRUE(addresses[255].excluded);
  EXPECT_FALSE(addresses[256].excluded);
  EXPECT_EQ(addresses[299].address, 1299u);
  // A damaged, near-endless range lists at most the limit.
  ports.firstAddress = 0;
  ports.lastAddress = 0xFFFFFFFFu;
  EXPECT_EQ(RangeAddresses(m.Image().ports).size(), static_cast<std::size_t>(kRangeAddressLimit));
}

TEST(MonitorDescription, NotificationAndUnknownKindsHaveNone) {
  MonitorObject m;
  m.Image().kind = kMonitorKindNotification;
  EXPECT_EQ(m.Description(), "");
  m.Image().kind = 77;
  EXPECT_EQ(m.Description(), "");
  m.Image().kind = kMonitorKindWmi;
  m.SetQueryText("q");
  m.Image().query.valueKind = kValueKindString;
  m.Image().query.comparison = 1;
  m.SetExpectedText("x");
  m.SetLocation("root");
  const std::string plain = m.DescriptionPlain();
  EXPECT_EQ(plain.find('<'), std::string::npos) << plain;
  EXPECT_NE(plain.find("equal to x"), std::string::npos) << plain;
}

TEST(MonitorObject, AppliesToDeviceType) {
  struct Case {
    std::uint8_t kind;
    std::uint32_t options;
    bool offline;
    int type;
    bool expected;
  };
  const Case cases[] = {
      {kMonitorKindPort, 0, false, 1, true},
      {kMonitorKindPort, kMonitorPaused, false, 1, false},
      {kMonitorKindPort, kMonitorTemplate, false, 1, false},
      {kMonitorKindPort, kMonitorDeleted, false, 1, false},
      {kMonitorKindPort, 0, false, 0, false},  // not a user
      {kMonitorKindPort, 0, true, 1, false},   // offline without bit 2 or 9
      {kMonitorKindPort, kMonitorEventWhenOffline, true, 1, true},
      {kMonitorKindPort, kMonitorAlsoOffline, true, 1, true},
      {kMonitorKindWmi, kMonitorWindowsOnly, false, 11, false},  // printer
      {kMonitorKindWmi, kMonitorWindowsOnly, false, 2, true},    // laptop
      {kMonitorKindWmi, kMonitorWindowsOnly, false, 21, true},   // a server kind without a name
      {kMonitorKindDiskMemory, kMonitorWindowsOnly, false, 10, false},
      {kMonitorKindWmi, 0, false, 11, true},
      {kMonitorKindSnmp, kMonitorWindowsOnly, false, 11, true},  // bit 10 is for WMI and disk only
      {kMonitorKindUserLogin, 0, false, 0, true},
      {kMonitorKindUserLogin, 0, false, 1, false},
      {kMonitorKindUserLogin, 0, false, 99, false},
      {kMonitorKindNotification, 0, false, 3, true},
      {kMonitorKindNotification, 0, false, 0, false},
      {kMonitorKindIpRange, 0, false, 99, true},
      {kMonitorKindIpRange, 0, false, 100, true},
      {kMonitorKindIpRange, 0, false, 1, false},
      {kMonitorKindIpRange, 0, false, 0, false},
      {kMonitorKindPort, 0, false, 99, true},
  };
  for (const auto& c : cases) {
    MonitorObject m;
    m.Image().kind = c.kind;
    m.Image().options = c.options;
    EXPECT_EQ(m.AppliesToDeviceType(c.offline, c.type), c.expected)
        << "kind " << int(c.kind) << " options " << c.options << " offline " << c.offline << " type " << c.type;
  }
}

TEST(MonitorObject, UpgradeRecordOnce) {
  MonitorObject m;
  m.Image().kind = kMonitorKindOldUserLogin;
  m.UpgradeRecord();
  EXPECT_EQ(m.Kind(), kMonitorKindUserLogin);
  EXPECT_EQ(m.Options(), kMonitorUpgraded);
  m.Image().kind = kMonitorKindOldUserLogin;  // already marked: left alone
  m.UpgradeRecord();
  EXPECT_EQ(m.Kind(), kMonitorKindOldUserLogin);
  MonitorObject port;
  port.Image().kind = kMonitorKindPort;
  port.UpgradeRecord();
  EXPECT_EQ(port.Kind(), kMonitorKindPort);
  EXPECT_TRUE(port.HasOption(kMonitorUpgraded));
}

TEST(MonitorObject, NamesAndTexts) {
  const std::pair<int, const char*> kinds[] = {
      {2, "Port"},           {3, "SNMP"},       {4, "WMI"},      {5, "Disk and memory"}, {64, "User login control"},
      {191, "Notification"}, {192, "IP Range"}, {193, "Unknown"}};
  for (const auto& [kind, name] : kinds) EXPECT_EQ(MonitorKindName(kind), name);
  MonitorObject m;
  const std::pair<int, const char*> kindNames[] = {
      {2, "Port monitor"},  {3, "SNMP monitor"},   {4, "WMI monitor"},        {5, "Disk and Memory monitor"},
      {64, "User monitor"}, {191, "Notification"}, {192, "IP range monitor"}, {0, "Unknown"}};
  for (const auto& [kind, name] : kindNames) {
    m.Image().kind = static_cast<std::uint8_t>(kind);
    EXPECT_EQ(m.KindName(), name);
  }
  m.Image().kind = kMonitorKindPort;
  EXPECT_EQ(m.KindHelpText(),
            "Monitor that one or more TCP ports are responding - for instance HTTP, SMTP or SQL\r\nThis monitor can "
            "also be used for presence check.");
  m.Image().kind = 9;
  EXPECT_EQ(m.KindHelpText(), "The monitor is unknown");
  const char* valueKinds[] = {"Unknown", "String", "Unknown", "Number", "Boolean", "Date", "Unknown"};
  for (std::uint16_t v = 0; v < 7; ++v) {
    m.Image().query.valueKind = v;
    EXPECT_EQ(m.ValueKindName(), valueKinds[v]);
  }
  const char* comparisons[] = {"Unknown",        "Equal to", "Not equal to",   "Above",
                               "Above or equal", "Below",    "Below or equal", "Unknown"};
  for (std::uint16_t c = 0; c < 8; ++c) {
    m.Image().query.comparison = c;
    EXPECT_EQ(m.ComparisonName(), comparisons[c]);
  }
  EXPECT_EQ(m.ImageIndex(), 32);
  m.SetName(std::string(32, 'x') + "tail");
  EXPECT_EQ(m.GetName(), std::string(32, 'x'));
  m.SetQueryText(std::string(300, 'q'));
  EXPECT_EQ(m.QueryText(), std::string(255, 'q'));
  EXPECT_EQ(m.Image().query.query[255], '\0');
}

TEST(MonitorObject, ChainFindAndLongChainDestruction) {
  auto head = std::make_unique<MonitorObject>();
  head->Image().id = 1;
  auto second = std::make_unique<MonitorObject>();
  second->Image().id = 2;
  head->SetNext(std::move(second));
  EXPECT_EQ(head->FindById(2), head->Next());
  EXPECT_EQ(head->FindById(1), head.get());
  EXPECT_EQ(head->FindById(3), nullptr);
  EXPECT_EQ(head->Next()->FindById(1), nullptr);  // the walk starts at the monitor asked

  // A long chain is released without deep recursion.
  auto chain = std::make_unique<MonitorObject>();
  MonitorObject* tail = chain.get();
  for (int i = 0; i < 200000; ++i) {
    tail->SetNext(std::make_unique<MonitorObject>());
    tail = tail->Next();
  }
  chain.reset();
}

TEST(MonitorObject, ImageRoundTripAndFixture) {
  std::array<std::uint8_t, kMonitorRecordSize> fixture{};
  fixture[0] = 0x40;   // locator
  fixture[8] = 0x77;   // kept with the locator, carried whole
  fixture[16] = 0x05;  // id 5
  fixture[20] = 0x01;  // paused
  fixture[23] = 0x40;  // template (bit 30)
  fixture[28] = 50;    // severity
  fixture[29] = 2;     // allowed failures
  fixture[31] = kMonitorKindIpRange;
  fixture[32] = 3;  // revision
  std::memcpy(&fixture[48], "Range", 5);
  fixture[80] = 0x99;   // reserved, carried
  fixture[504] = 0x12;  // a stale pointer
  fixture[512] = 1;     // first address 10.0.0.1
  fixture[515] = 10;
  fixture[516] = 10;  // last address 10.0.0.10
  fixture[519] = 10;
  fixture[521] = 1;   // 10.0.0.2 excluded
  fixture[776] = 80;  // port 80
  fixture[1032] = 1;  // checked
  auto m = MonitorObject::FromBytes(fixture);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Id(), 5);
  EXPECT_TRUE(m->HasOption(kMonitorPaused));
  EXPECT_TRUE(m->HasOption(kMonitorTemplate));
  EXPECT_EQ(m->Image().severity, 50);
  EXPECT_EQ(m->Image().revision, 3);
  EXPECT_EQ(m->GetName(), "Range");
  EXPECT_EQ(m->Image().ports.ports[0], 80);
  EXPECT_EQ(IPRangeSize(*m, true), 9);
  EXPECT_EQ(m->Description(), "Scan 1 ports. IP range from 10.0.0.1 to 10.0.0.10 <small>(Excluding 10.0.0.2)</small>.");
  auto expected = fixture;
  expected[504] = 0;
  EXPECT_EQ(m->ToBytes(), expected);

  // The double of a Number monitor sits at 1288, the value kind at 1312.
  MonitorObject q;
  SetQuery(q, kMonitorKindSnmp, kValueKindNumber, 1);
  q.Image().query.expectedNumber = 1.0;
  q.Image().user.channel = 3;  // 1316
  const auto bytes = q.ToBytes();
  EXPECT_EQ(bytes[1288 + 7], 0x3F);
  EXPECT_EQ(bytes[1288 + 6], 0xF0);
  EXPECT_EQ(bytes[1312], kValueKindNumber);
  EXPECT_EQ(bytes[1314], 1);
  EXPECT_EQ(bytes[1316], 3);
  EXPECT_EQ(bytes[31], kMonitorKindSnmp);
  auto copy = MonitorObject::FromBytes(bytes);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ToBytes(), bytes);
  EXPECT_FALSE(MonitorObject::FromBytes(std::span(fixture).first(1535)));
}

}  // namespace
}  // namespace qv
