#include "engine/worker/network_devices2.h"

#include <gtest/gtest.h>

#include "common/records/dynamic_data.h"
#include "tests/support/fake_name_resolver.h"

namespace qv {
namespace {

TEST(NetworkDevices2Test, ALeadingQuestionMarkMarksTheNameDelayed) {
  NetworkDevices2 node(1, "?pc1", 0, 2);
  EXPECT_EQ(node.deviceName, "pc1");
  EXPECT_EQ(node.delayed, 1);
  EXPECT_EQ(node.State(), kNodeQueued);
  EXPECT_EQ(node.DomainId(), 2);
  node.SetName("pc2");
  EXPECT_EQ(node.deviceName, "pc2");
  EXPECT_EQ(node.delayed, 0);
}

TEST(NetworkDevices2Test, AddressOrNameFollowsTheConnectTarget) {
  test::FakeNameResolver resolver;
  resolver.Add("known", {"10.0.0.1"});
  struct Case {
    const char* name;
    uint32_t address;
    bool byName;
    const char* target;
  } cases[] = {
      {"known", 0x0A000002, true, "known"},      // resolves: the name
      {"known", 0x0A000002, false, "10.0.0.2"},  // connect by name off
      {"unknown", 0x0A000002, true, "10.0.0.2"}, // does not resolve, has an address
      {"unknown", 0, true, "unknown"},           // nothing better than the name
      {"", 0x0A000003, true, "10.0.0.3"},        // no name
  };
  for (const Case& c : cases) {
    NetworkDevices2 node(1, c.name, 0, 0);
    node.SetIPv4(c.address);
    EXPECT_EQ(node.AddressOrName(c.byName, resolver), c.target) << c.name << " " << c.address;
  }
}

TEST(NetworkDevices2Test, AKnownDevicesNodeConnectsAsItsRecordSays) {
  test::FakeNameResolver resolver;  // resolves nothing but literals
  struct Case {
    uint32_t address;
    bool byName;
  } cases[] = {{0x7F000001, false}, {0, false}, {0, true}};
  for (const Case& c : cases) {
    DynamicData record(1);
    record.recordId = 12;
    record.basic.domainId = 3;
    record.SetName("kiosk-7q");
    record.plus.identity.ipv4 = c.address;
    if (!c.byName) record.optionsA &= ~kDdOptionConnectByName;
    const std::shared_ptr<NetworkDevices2> node = NetworkDevices2::OfRecord(record);
    EXPECT_EQ(node->deviceName, "kiosk-7q");
    EXPECT_EQ(node->recordId, 12u);
    EXPECT_EQ(node->DomainId(), 3);
    EXPECT_EQ(node->IPv4(), 0u) << "the node's own address is what the worker learns";
    EXPECT_EQ(node->AddressOrName(c.byName, resolver), record.ConnectTarget(false)) << c.address << c.byName;
  }
  // An address the worker learned goes before the record's.
  DynamicData record(1);
  record.SetName("kiosk-7q");
  record.plus.identity.ipv4 = 0x7F000001;
  const std::shared_ptr<NetworkDevices2> node = NetworkDevices2::OfRecord(record);
  node->SetIPv4(0x7F000002);
  EXPECT_EQ(node->AddressOrName(false, resolver), "127.0.0.2");
}

TEST(NetworkDevices2Test, TheChainIsSearchedByNameStateAndAddress) {
  auto head = std::make_shared<NetworkDevices2>(1, "alpha", 1, 1);
  head->next = std::make_shared<NetworkDevices2>(1, "Beta", 2, 1);
  head->next->next = std::make_shared<NetworkDevices2>(1, "gamma", 3, 1);
  head->next->SetIPv4(0x7F000002);
  head->SetState(kNodeDone);
  EXPECT_EQ(head->FindByName("BETA"), head->next.get());
  EXPECT_EQ(head->FindByName("delta"), nullptr);
  EXPECT_EQ(head->FindByAddress(0x7F000002), head->next.get());
  NetworkDevices2* queued = head->FindByState(kNodeQueued, true);
  ASSERT_EQ(queued, head->next.get());
  EXPECT_EQ(queued->State(), kNodeRunning);
  EXPECT_EQ(head->FindByState(kNodeQueued, false), head->next->next.get());
}

TEST(NetworkDevices2Test, ALongChainIsFreedWithoutRecursionAndAHeldNodeSurvives) {
  auto head = std::make_shared<NetworkDevices2>(1, "n0", 0, 0);
  NetworkDevices2* tail = head.get();
  std::shared_ptr<NetworkDevices2> held;
  for (int i = 1; i < 200000; ++i) {
    tail->next = std::make_shared<NetworkDevices2>(1, "n" + std::to_string(i), 0, 0);
    if (i == 1000) held = tail->next;  // a worker's node
    tail = tail->next.get();
  }
  head.reset();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->deviceName, "n1000");
  ASSERT_NE(held->next, nullptr);
  EXPECT_EQ(held->next->deviceName, "n1001");
  held.reset();
}

}  // namespace
}  // namespace qv
