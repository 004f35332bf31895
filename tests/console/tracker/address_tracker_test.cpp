#include "console/tracker/address_tracker.h"

#include <gtest/gtest.h>

#include "common/model/engine_data.h"
#include "tests/console/information/device_fixture.h"

namespace qv {
namespace {

using test::Day;
using test::IdentityHead;

constexpr uint32_t Ip(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a << 24 | b << 16 | c << 8 | d);
}

class AddressTrackerTest : public test::DeviceDatabaseFixture {
 protected:
  AddressTrackerTest() {
    builder.AddNode(test::MakeNode(1, "pc-a", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(2, "pc-b", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(3, "pc-c", 1, 0xFFFF));
  }
  void SetUpDatabase(bool loop = false) {
    WriteDatabase();
    test::StoredHistory a;
    a.identities = {IdentityHead(Day(5), Ip(10, 0, 0, 7))};
    a.liveIdentity = IdentityHead(Day(11), Ip(10, 0, 0, 5));
    StoreHistory("pc-a", a);
    test::StoredHistory b;
    b.liveIdentity = IdentityHead(Day(11), Ip(10, 0, 0, 5));
    StoreHistory("pc-b", b);
    test::StoredHistory c;
    c.identities = {IdentityHead(Day(2), Ip(10, 0, 0, 9)), IdentityHead(Day(6), Ip(192, 168, 1, 2))};
    c.liveIdentity = IdentityHead(Day(12), Ip(192, 168, 1, 1));
    if (loop) c.identityLoopTo = 1;
    StoreHistory("pc-c", c);
    Mount();
  }
  // "address: device, device" rows.
  std::vector<std::string> Search(const std::string& text, TimeTag from) {
    std::string error;
    auto search = ParseAddressSearch(text, false, &error);
    EXPECT_TRUE(search.has_value()) << error;
    if (!search) return {};
    search->from = from;
    search->audits = false;
    tracker = std::make_unique<AddressTracker>(*settings);
    EXPECT_TRUE(tracker->Start(*search));
    while (tracker->Step(1)) {
    }
    std::vector<std::string> rows;
    for (const TrackedAddress& row : tracker->Results()) {
      std::vector<std::string> names;
      for (const TrackedDevice& d : row.devices) names.push_back(d.name);
      std::sort(names.begin(), names.end());
      std::string line = row.address + ":";
      for (const std::string& name : names) line += " " + name;
      rows.push_back(line);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::unique_ptr<AddressTracker> tracker;
};

TEST_F(AddressTrackerTest, WildcardWalksBackToTheDate) {
  SetUpDatabase();
  EXPECT_EQ(Search("10.0.*.*", Day(1)),
            (std::vector<std::string>{"10.0.0.5: pc-a pc-b", "10.0.0.7: pc-a", "10.0.0.9: pc-c"}));
  EXPECT_EQ(tracker->Summary(), "4 devices returned a positive match");
  // From day 10 the walk of pc-c ends at its block of day 6 (the newest one
  // before the date is still examined): day 2's address is not found.
  EXPECT_EQ(Search("10.0.*.*", Day(10)), (std::vector<std::string>{"10.0.0.5: pc-a pc-b", "10.0.0.7: pc-a"}));
  EXPECT_EQ(Search("172.16.*.*", Day(1)), std::vector<std::string>{});
  EXPECT_EQ(tracker->Summary(), "Nothing found");
}

TEST_F(AddressTrackerTest, ExactAddressEndsADeviceAtItsFirstMatch) {
  SetUpDatabase();
  EXPECT_EQ(Search("10.0.0.5", Day(1)), (std::vector<std::string>{"10.0.0.5: pc-a pc-b"}));
  // pc-a and pc-b match in their records; only pc-c's chain is read.
  EXPECT_EQ(tracker->Reads(), 2);
}

TEST_F(AddressTrackerTest, ARepeatedLocatorEndsTheWalk) {
  SetUpDatabase(true);
  EXPECT_EQ(Search("10.0.*.*", Day(1)),
            (std::vector<std::string>{"10.0.0.5: pc-a pc-b", "10.0.0.7: pc-a", "10.0.0.9: pc-c"}));
}

TEST_F(AddressTrackerTest, SlicesSkipDevicesGoneMeanwhileAndStopEnds) {
  SetUpDatabase();
  auto search = ParseAddressSearch("10.0.*.*", false, nullptr);
  ASSERT_TRUE(search.has_value());
  search->from = Day(1);
  search->audits = false;
  AddressTracker walk(*settings);
  ASSERT_TRUE(walk.Start(*search));
  EXPECT_EQ(walk.DevicesLeft(), 3);
  // pc-c leaves the model after the ids were taken (its record freed): its
  // id is looked up again and skipped.
  EngineData& model = *settings->Model();
  auto gone = model.RemoveNode(model.FindNode(nullptr, 3, false));
  gone.reset();
  while (walk.Step(1)) {
  }
  EXPECT_EQ(walk.Summary(), "3 devices returned a positive match");
  for (const TrackedAddress& row : walk.Results()) EXPECT_NE(row.address, "10.0.0.9");

  ASSERT_TRUE(walk.Start(*search));
  EXPECT_TRUE(walk.Step(1));
  walk.Stop();
  EXPECT_FALSE(walk.Running());
  EXPECT_FALSE(walk.Step(5));
  EXPECT_EQ(walk.DevicesLeft(), 1);
}

TEST(AddressSearchParse, BadTextsAreRefused) {
  struct Case {
    const char* text;
    bool mac;
    const char* error;
  };
  const Case cases[] = {{"10.1.2", false, "'IP Address' is not correct"},
                        {"10.1.2.300", false, "'IP Address' is not correct"},
                        {"host.example", false, "'IP Address' is not correct"},
                        {"000000000000", true, "'MAC Address' is not correct"},
                        {"10.0.*.*", false, ""},
                        {"fe80::*", false, ""},
                        {"00:11:22:**:**:**", true, ""}};
  for (const Case& c : cases) {
    std::string error;
    const auto search = ParseAddressSearch(c.text, c.mac, &error);
    EXPECT_EQ(search.has_value(), std::string(c.error).empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  const auto ip = ParseAddressSearch("10.0.*.*", false, nullptr);
  EXPECT_EQ(ip->ipv4, 0x0A000000u);
  EXPECT_EQ(ip->ipv4Mask, 0xFFFF0000u);
}

}  // namespace
}  // namespace qv
