#include "console/editors/select_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/monitor_assignment.h"
#include "tests/console/editors/editor_fixture.h"

namespace qv {
namespace {

using RowId = SelectList::RowId;

// The row with this caption (column 0's text), or kNoRow.
RowId FindRow(const SelectList& list, const std::string& caption) {
  for (const RowId row : list.Tree().AllRows()) {
    if (SelectList::SortText(*list.Tree().Row(row)) == caption) return row;
  }
  return TreeRowTree::kNoRow;
}

std::string ParentCaption(const SelectList& list, RowId row) {
  const RowId parent = list.Tree().Parent(row);
  return parent == TreeRowTree::kNoRow ? "" : list.Tree().Row(parent)->caption;
}

class SelectListTest : public ::testing::Test {
 protected:
  SelectListTest() {
    domain = data.AddDomain("corp", 5);
    device = data.AddNode(1, 100, "alpha", 5);
    user = data.AddNode(0, 200, "bob", 5);
    data.AddMonitor(1, kMonitorKindPort, "Web port");
    data.AddMonitor(2, kMonitorKindSnmp, "Uptime", kMonitorPaused);
    data.AddMonitor(3, kMonitorKindWmi, "Services");
    data.AddMonitor(4, kMonitorKindUserLogin, "Logins");
    data.AddMonitor(5, kMonitorKindNotification, "Notify");
    data.AddMonitor(6, kMonitorKindIpRange, "Range");
    data.AddMonitor(7, kMonitorKindPort, "Template", kMonitorTemplate);
    data.AddMonitor(8, kMonitorKindPort, "Gone", kMonitorDeleted);
  }
  EngineData& model() { return data.model; }

  test::EditorModel data;
  DomainWorkGroup* domain = nullptr;
  DynamicData* device = nullptr;
  DynamicData* user = nullptr;
};

TEST_F(SelectListTest, DomainMonitorsOfADeviceAreFixedRowsHeldMixedAndCountedApart) {
  device->AddMonitorId(1);
  domain->AddMonitorId(3);
  device->flags |= kDdInheritMonitors;
  SelectList list(&model(), kSelectMonitors | kSelectDeviceKinds | kSelectDomainItems, kNodeMonitorListSize,
                  {.node = device});
  list.Fill();
  EXPECT_EQ(list.Caption(), "Select monitors");

  const RowId own = FindRow(list, "Web port");
  const RowId inherited = FindRow(list, "Services");
  const RowId other = FindRow(list, "Uptime");
  ASSERT_NE(inherited, TreeRowTree::kNoRow);
  EXPECT_EQ(ParentCaption(list, own), "Selectable monitors");
  EXPECT_EQ(ParentCaption(list, inherited), "Domain assigned monitors");
  EXPECT_EQ(list.Tree().CheckType(inherited), RowCheckType::kTriState);
  EXPECT_EQ(list.Tree().CheckState(inherited), RowCheckState::kMixed);
  EXPECT_EQ(list.Tree().CheckState(own), RowCheckState::kChecked);
  EXPECT_EQ(list.Tree().Row(other)->flags, kSelectPausedRow);
  EXPECT_EQ(list.Tree().Row(own)->strings->at(2), "Port monitor");

  // A click on the fixed row leaves it mixed.
  list.SetChecked(inherited, false);
  EXPECT_EQ(list.Tree().CheckState(inherited), RowCheckState::kMixed);
  list.SetChecked(inherited, true);
  EXPECT_EQ(list.Tree().CheckState(inherited), RowCheckState::kMixed);
  EXPECT_EQ(list.Status().panel0, "2 selected items");
  EXPECT_EQ(list.Status().panel1, "1 available.  (1 other item(s) cannot be changed)");

  // OK returns the own checked ids only; the fixed row is not a choice.
  list.SetChecked(other, true);
  list.Ok();
  EXPECT_EQ(list.Result().Ids(), (std::vector<std::int16_t>{2, 1}));  // list order: by name
  EXPECT_EQ(list.Result().ids[0], 2);
  EXPECT_TRUE(list.Expanded().contains(list.Tree().Parent(inherited)));
}

TEST_F(SelectListTest, NotificationAndRangeMonitorsTemplatesAndDeletedOnesAreNeverOffered) {
  for (const std::uint32_t flags : {kSelectDeviceKinds, kSelectUserKinds, kSelectDeviceKinds | kSelectUserKinds}) {
    SelectList list(&model(), kSelectMonitors | flags, kNodeMonitorListSize, {.node = device});
    list.Fill();
    for (const char* never : {"Notify", "Range", "Template", "Gone"}) {
      EXPECT_EQ(FindRow(list, never), TreeRowTree::kNoRow) << never << " flags " << flags;
    }
    EXPECT_EQ(FindRow(list, "Logins") != TreeRowTree::kNoRow, (flags & kSelectUserKinds) != 0);
    EXPECT_EQ(FindRow(list, "Web port") != TreeRowTree::kNoRow, (flags & kSelectDeviceKinds) != 0);
  }
}

TEST_F(SelectListTest, ADomainListsPlainCheckBoxesUnderOneGroup) {
  domain->AddMonitorId(1);
  SelectList list(&model(), kSelectMonitors | kSelectDeviceKinds | kSelectUserKinds | kSelectDomainContext,
                  kDomainListSize, {.domain = domain});
  list.Fill();
  EXPECT_EQ(list.Tree().Children(TreeRowTree::kNoRow).size(), 1u);
  const RowId row = FindRow(list, "Web port");
  EXPECT_EQ(list.Tree().CheckType(row), RowCheckType::kPlain);
  EXPECT_EQ(list.Tree().CheckState(row), RowCheckState::kChecked);
  EXPECT_EQ(list.Status().fixed, 0);
  list.Ok();
  EXPECT_EQ(list.Result().Ids(), std::vector<std::int16_t>{1});
}

TEST_F(SelectListTest, WithoutAContextTheListStaysEmptyAndOkReturnsNothing) {
  SelectList monitors(&model(), kSelectMonitors | kSelectDeviceKinds, 64, {});
  EXPECT_EQ(monitors.FillMonitors(), -1);
  SelectList responses(&model(), kSelectResponses | kSelectDomainContext, 16, {});
  EXPECT_EQ(responses.FillResponses(), -1);
  responses.Ok();
  EXPECT_EQ(responses.Tree().Size(), 0u);
  EXPECT_TRUE(responses.Result().Ids().empty());
  SelectList noModel(nullptr, kSelectPorts, 128, {});
  EXPECT_EQ(noModel.FillPorts(), 255);
}

TEST_F(SelectListTest, APairedResponseListsTheTargetsMonitorsAndReturnsPairsAndItsId) {
  for (const std::int16_t id : {1, 2, 3}) device->AddMonitorId(id);
  device->AddResponseId(20);
  data.AddResponse(20, "Page on call", kResponseApprovedPairsOnly);
  data.AddResponse(21, "Users only", kResponseIgnoreDeviceEvents);
  data.AddResponse(22, "Log");
  Pairings::Add(model().PairingChain(), 100, false, 20, 2);

  SelectList list(&model(), kSelectResponses | kSelectDeviceKinds, kNodeResponseListSize, {.node = device});
  list.Fill();
  EXPECT_EQ(FindRow(list, "Users only"), TreeRowTree::kNoRow);
  const RowId response = FindRow(list, "Page on call");
  ASSERT_NE(response, TreeRowTree::kNoRow);
  EXPECT_EQ(list.Tree().Row(response)->strings->at(1).rfind("[Paired response] Triggers: ", 0), 0u);
  const std::vector<RowId> notes = list.Tree().Children(response);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(list.Tree().Row(notes[0])->caption,
            "Paired response: You must select the monitors that can trigger this response");
  const std::vector<RowId> pairings = list.Tree().Children(notes[0]);
  ASSERT_EQ(pairings.size(), 3u);
  const RowId uptime = FindRow(list, "Uptime (Paused)");
  EXPECT_EQ(list.Tree().Row(uptime)->id, 2 * 65536 + 20);
  EXPECT_EQ(list.Tree().CheckState(uptime), RowCheckState::kChecked);  // the device holds the pairing
  list.SetChecked(FindRow(list, "Services"), true);
  // The response row, with children, counts in this mode; pairing rows lie deeper.
  EXPECT_EQ(list.Status().rows, 2);

  list.Ok();
  EXPECT_EQ(list.Result().Ids(), std::vector<std::int16_t>{20});
  EXPECT_EQ(list.Result().Pairs(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{3, 20}, {2, 20}}));
}

TEST_F(SelectListTest, PairingsTheDomainHoldsAreFixedAndTheDomainNoteIsShown) {
  device->flags |= kDdInheritMonitors | kDdInheritResponses;
  domain->AddMonitorId(1);
  domain->AddResponseId(20);
  data.AddResponse(20, "Page on call", kResponseApprovedPairsOnly);
  Pairings::Add(model().PairingChain(), 5, true, 20, 1);
  SelectList list(&model(), kSelectResponses | kSelectDeviceKinds | kSelectDomainItems, 32, {.node = device});
  list.Fill();
  const RowId response = FindRow(list, "Page on call");
  EXPECT_EQ(ParentCaption(list, response), "Domain assigned responses");
  EXPECT_EQ(list.Tree().CheckType(response), RowCheckType::kTriState);
  EXPECT_EQ(list.Tree().Row(list.Tree().Children(response)[0])->caption, "Assigned by the domain");
  const RowId pairing = FindRow(list, "Web port");
  EXPECT_EQ(list.Tree().CheckType(pairing), RowCheckType::kTriState);
  EXPECT_EQ(list.Tree().Row(pairing)->imageIndex, 29);
  list.Ok();
  EXPECT_TRUE(list.Result().Ids().empty());
  EXPECT_TRUE(list.Result().Pairs().empty());
}

TEST_F(SelectListTest, AtMostSixtyThreePairsAreReturned) {
  for (std::int16_t id = 100; id < 132; ++id) {
    data.AddMonitor(id, kMonitorKindPort, "m" + std::to_string(id));
    device->AddMonitorId(id);
  }
  data.AddResponse(20, "First", kResponseApprovedPairsOnly);
  data.AddResponse(21, "Second", kResponseApprovedPairsOnly);
  SelectList list(&model(), kSelectResponses | kSelectDeviceKinds, 32, {.node = device});
  list.Fill();
  int pairingRows = 0;
  for (const RowId row : list.Tree().AllRows()) {
    if (list.Tree().Row(row)->id > 0xFFFF) {
      list.SetChecked(row, true);
      ++pairingRows;
    }
  }
  EXPECT_EQ(pairingRows, 64);
  list.Ok();
  EXPECT_EQ(list.Result().area[0], kSelectMaxPairs);
  EXPECT_EQ(list.Result().Pairs().size(), 63u);
}

class SelectPortsTest : public SelectListTest {
 protected:
  SelectPortsTest() {
    data.AddPortName(22, "ssh");
    data.AddPortName(80, "http");
    port = data.AddMonitor(40, kMonitorKindPort, "Ports");
    port->SetPort(0, 22, true);
    port->SetPort(1, 8080, true);
    port->SetPort(2, 0, false);
    port->SetPort(3, 443, true);  // after the first unused slot: not shown
  }
  MonitorObject* port = nullptr;
};

TEST_F(SelectPortsTest, KnownAndCustomPortsAreCheckedAndPortsAfterTheFirstUnusedSlotAreNotShown) {
  SelectList list(&model(), kSelectPorts, kMonitorPortSlots, {.ports = &port->Image().ports});
  list.Fill();
  EXPECT_EQ(list.Caption(), "Select ports");
  const RowId ssh = FindRow(list, "ssh [22]");
  const RowId custom = FindRow(list, "8080");
  EXPECT_EQ(list.Tree().CheckState(ssh), RowCheckState::kChecked);
  EXPECT_EQ(list.Tree().CheckState(FindRow(list, "http [80]")), RowCheckState::kUnchecked);
  EXPECT_EQ(ParentCaption(list, custom), "Custom port");
  EXPECT_EQ(list.Tree().CheckState(custom), RowCheckState::kChecked);
  EXPECT_EQ(FindRow(list, "443"), TreeRowTree::kNoRow);
  EXPECT_EQ(list.Status().panel0, "2 selected items");
  EXPECT_EQ(list.Status().panel1, "1 available. ");
  list.Ok();
  // "Custom port" sorts before "Known ports".
  EXPECT_EQ(list.Result().Ports(), (std::vector<std::uint16_t>{8080, 22}));
}

TEST_F(SelectPortsTest, AddingAPortChecksItsRowOrAddsItAndOutOfRangePortsAreRefused) {
  SelectList list(&model(), kSelectPorts, kMonitorPortSlots, {.ports = &port->Image().ports});
  list.Fill();
  const std::size_t rows = list.Tree().Size();
  EXPECT_EQ(list.AddPort(80), FindRow(list, "http [80]"));
  EXPECT_EQ(list.Tree().Size(), rows);
  EXPECT_EQ(list.Tree().CheckState(FindRow(list, "http [80]")), RowCheckState::kChecked);

  // 65536 used to be stored as port 0, which ends a monitor's port list.
  EXPECT_EQ(list.AddPort(65536), TreeRowTree::kNoRow);
  EXPECT_EQ(list.AddPort(0), TreeRowTree::kNoRow);
  EXPECT_EQ(list.Tree().Size(), rows);

  const RowId added = list.AddPort(65535);
  EXPECT_EQ(ParentCaption(list, added), "Custom port");
  list.Ok();
  for (const std::uint16_t p : list.Result().Ports()) EXPECT_NE(p, 0);
  EXPECT_EQ(list.Result().portCount, 4u);
}

TEST_F(SelectPortsTest, PortsBeyondTheCapacityAreDropped) {
  SelectList list(&model(), kSelectPorts, 1, {.ports = &port->Image().ports});
  list.Fill();
  list.Ok();
  EXPECT_EQ(list.Result().Ports(), std::vector<std::uint16_t>{8080});
}

TEST(SelectListModes, ModesThreeToNineAndAboveElevenShowAnEmptyList) {
  test::EditorModel data;
  std::vector<std::string> stored{"kept"};
  for (const std::uint32_t mode : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 0x10005u}) {
    SelectList list(&data.model, mode, 64, {}, &stored);
    list.Fill();
    EXPECT_EQ(list.Caption(), "SelectForm") << mode;
    EXPECT_EQ(list.Tree().Size(), 0u) << mode;
    list.Ok();
    EXPECT_EQ(list.Result().ids[0], 0);
  }
  EXPECT_EQ(stored, std::vector<std::string>{"kept"});
}

TEST(SelectListModes, QueryEditorsRewriteTheStoredListOnlyOnOk) {
  test::EditorModel data;
  for (const std::uint16_t mode : {kSelectWmiQueries, kSelectSnmpOids}) {
    std::vector<std::string> stored{"b query", "", "A query"};
    SelectList list(&data.model, mode, 0, {}, &stored);
    list.Fill();
    EXPECT_TRUE(list.Editable());
    EXPECT_EQ(list.Tree().Size(), 3u);
    EXPECT_EQ(list.Tree().CheckType(list.Tree().AllRows()[0]), RowCheckType::kNone);
    list.SetRowText(list.Tree().AllRows()[0], "");
    for (const RowId row : list.Tree().AllRows()) list.DeleteRow(row);
    // Cancel: nothing is written.
    EXPECT_EQ(stored.size(), 3u);
    list.Ok();
    EXPECT_TRUE(stored.empty());
  }
  std::vector<std::string> stored{"b", "A"};
  SelectList list(&data.model, kSelectSnmpOids, 0, {}, &stored);
  list.Fill();
  list.SetRowText(list.Tree().AllRows()[1], "c");
  list.Ok();
  EXPECT_EQ(stored, (std::vector<std::string>{"A", "c"}));
  EXPECT_EQ(list.Caption(), "SNMP Query editor");
}

}  // namespace
}  // namespace qv
