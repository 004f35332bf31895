#include "console/editors/monitor_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/model/commit_applier.h"
#include "common/model/commit_writer.h"
#include "common/model/monitor_assignment.h"
#include "common/records/engine_data_store.h"
#include "console/lists/v_list_view_handler.h"
#include "tests/console/editors/editor_fixture.h"

namespace qv {
namespace {

using RowId = MonitorEditor::RowId;

class MonitorEditorTest : public ::testing::Test {
 protected:
  MonitorEditorTest() {
    domain = data.AddDomain("corp", 5);
    alpha = data.AddNode(1, 100, "alpha", 5);
    beta = data.AddNode(1, 101, "beta", 5);
    web = data.AddMonitor(1, kMonitorKindPort, "Web port");
    web->SetPort(0, 80, true);
    data.model.store.highestMonitorId = 1;
  }

  // The tree row of a monitor (third level), or kNoRow.
  RowId MonitorRow(std::int16_t id) {
    for (const RowId row : editor.MonitorTree().AllRows()) {
      if (editor.MonitorTree().Level(row) == 2 && editor.MonitorTree().Row(row)->id == id) return row;
    }
    return TreeRowTree::kNoRow;
  }
  // The target row of a device or domain value.
  RowId TargetRow(std::uint32_t value) {
    for (const RowId row : editor.TargetTree().AllRows()) {
      if (static_cast<std::uint32_t>(editor.TargetTree().Row(row)->id) == value) return row;
    }
    return TreeRowTree::kNoRow;
  }
  // A new port monitor through the pages up to Targets.
  void NewPortMonitor(const std::string& name) {
    ASSERT_TRUE(editor.StartNew());
    editor.State().Set("Name_Name", name);
    editor.State().SetInt("MonitorType", MonitorTypeItem(kMonitorKindPort));
    ASSERT_TRUE(editor.Next().passed);
    ASSERT_EQ(editor.Page(), MonitorPage::kPortScan);
    editor.Ports().AddPort(22);
    ASSERT_TRUE(editor.Next().passed);
    ASSERT_EQ(editor.Page(), MonitorPage::kEvent);
    ASSERT_TRUE(editor.Next().passed);
    ASSERT_EQ(editor.Page(), MonitorPage::kTargets);
  }

  test::EditorModel data;
  test::FakeEditorHost host{data};
  MonitorEditor editor{host};
  DomainWorkGroup* domain = nullptr;
  DynamicData* alpha = nullptr;
  DynamicData* beta = nullptr;
  MonitorObject* web = nullptr;
};

TEST_F(MonitorEditorTest, TheOverviewCountsMonitorsAndListsTemplatesByCaption) {
  data.AddMonitor(2, kMonitorKindSnmp, "Uptime", kMonitorPaused);
  data.AddMonitor(3, kMonitorKindWmi, "Zeta", kMonitorTemplate);
  data.AddMonitor(4, kMonitorKindPort, "Alpha", kMonitorTemplate);
  data.AddMonitor(5, kMonitorKindPort, "Gone", kMonitorDeleted);
  alpha->AddMonitorId(1);
  beta->AddMonitorId(1);
  domain->AddMonitorId(1);
  editor.ShowOverview();
  EXPECT_EQ(editor.Counts().monitors, 4);
  EXPECT_EQ(editor.Counts().paused, 1);
  EXPECT_EQ(editor.Counts().templates, 2);
  ASSERT_EQ(editor.Templates().size(), 2u);
  EXPECT_EQ(editor.Templates()[0].caption, "Alpha (Port monitor)");
  EXPECT_EQ(editor.NextCaption(), "New");

  editor.SelectRow(MonitorRow(1));
  EXPECT_EQ(editor.NextCaption(), "Edit");
  EXPECT_TRUE(editor.TestVisible());
  // Both devices inherit the domain's list, so each counts twice.
  EXPECT_EQ(editor.DetailsCaption(), "Details (Used by 4 devices and users. 1 domains)");
  // A kind row: Edit, Copy and Delete do nothing; Test is hidden.
  const RowId kindRow = editor.MonitorTree().Parent(MonitorRow(1));
  editor.SelectRow(kindRow);
  EXPECT_FALSE(editor.TestVisible());
  EXPECT_FALSE(editor.StartEdit(false));
  EXPECT_FALSE(editor.StartEdit(true));
  EXPECT_EQ(editor.Delete(), "none");
  EXPECT_EQ(editor.Page(), MonitorPage::kOverview);
}

// The tree keeps one order whatever the chain's: kind groups by name,
// records by name. Before, the groups stood in the order of their first
// record in the chain, so a record added at the chain's head (a save,
// another console's monitor read in) moved whole groups under the mouse.
TEST_F(MonitorEditorTest, TheOverviewKeepsOneOrderWhateverTheChainsOrder) {
  data.AddMonitor(2, kMonitorKindSnmp, "Uptime");
  data.AddMonitor(3, kMonitorKindPort, "Alpha port");
  data.AddMonitor(4, kMonitorKindPort, "Beta port", kMonitorTemplate);
  const auto shown = [&] {
    editor.ShowOverview();
    std::vector<std::string> captions;
    for (const RowId row : editor.MonitorTree().AllRows()) captions.push_back(editor.MonitorTree().Row(row)->caption);
    return captions;
  };
  const std::vector<std::string> first = shown();
  EXPECT_EQ(first, (std::vector<std::string>{"Monitors", "Port monitor (2)", "Alpha port", "Web port", "SNMP monitor (1)",
                                             "Uptime", "Templates", "Port monitor (1)", "Beta port"}));
  auto wmi = std::make_unique<MonitorObject>();
  wmi->Image().id = 5;
  wmi->Image().kind = kMonitorKindWmi;
  wmi->SetName("Disk query");
  data.model.InsertMonitorAtHead(std::move(wmi));
  data.AddMonitor(6, kMonitorKindSnmp, "Printer pages");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Monitors", "Port monitor (2)", "Alpha port", "Web port",
                                               "SNMP monitor (2)", "Printer pages", "Uptime", "WMI monitor (1)",
                                               "Disk query", "Templates", "Port monitor (1)", "Beta port"}));
  // The chosen record's row is chosen again after the fill.
  editor.SelectRow(MonitorRow(2));
  ASSERT_TRUE(editor.StartEdit(false));
  editor.Cancel();
  EXPECT_EQ(editor.SelectedRow(), MonitorRow(2));
  EXPECT_EQ(editor.MonitorTree().Row(editor.SelectedRow())->caption, "Uptime");
}

TEST_F(MonitorEditorTest, TwoSavesInARowTakeConsecutiveIdsAndTargetsAreCommittedBeforeTheMonitor) {
  alpha->flags &= ~kDdInheritMonitors;  // a target of its own; beta takes the domain's
  NewPortMonitor("Ssh");
  editor.TargetClicked(TargetRow(100), true);
  editor.TargetClicked(TargetRow(kTargetDomainBit | 5), true);
  EXPECT_EQ(editor.TargetCaption(), "Monitor target selection  (1 domains. 2 devices.)");
  editor.Next();
  EXPECT_EQ(editor.SavedId(), 2);
  EXPECT_EQ(data.CommittedKinds(), (std::vector<std::string>{"DD_Monitor", "DWG_Monitor", "Monitor"}));
  EXPECT_TRUE(alpha->HasMonitorId(2));
  EXPECT_EQ(editor.CommitWarning(), "");
  EXPECT_EQ(host.monitorsChanged, 1);
  EXPECT_EQ(host.busyCount, 0);
  // The overview shows the saved monitor selected and Next reads "Edit".
  EXPECT_EQ(editor.Page(), MonitorPage::kOverview);
  EXPECT_EQ(editor.SelectedRow(), MonitorRow(2));
  EXPECT_EQ(editor.NextCaption(), "Edit");

  const MonitorObject* saved = data.model.FindMonitor(2, false, false, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Image().revision, 1);
  EXPECT_EQ(saved->Options(), kMonitorEventWhenOffline | kMonitorWriteEventLog | kMonitorNotifyWhenCleared);
  EXPECT_EQ(saved->Image().ports.ports[0], 22);

  NewPortMonitor("Second");
  editor.Next();
  EXPECT_EQ(editor.SavedId(), 3);
  EXPECT_EQ(data.model.store.highestMonitorId, 3);
}

TEST_F(MonitorEditorTest, CopyKeepsThirtyOneBytesAndAVanishedMonitorOpensNoWizard) {
  web->SetName("abcdefghijklmnopqrstuvwxyz01234");  // 31 characters
  editor.ShowOverview();
  editor.SelectRow(MonitorRow(1));
  ASSERT_TRUE(editor.StartEdit(true));
  EXPECT_EQ(editor.Image().Id(), -1);
  EXPECT_EQ(editor.Image().Image().revision, 0);
  EXPECT_EQ(editor.State().Text("Name_Name"), "Copy of abcdefghijklmnopqrstuvw");
  EXPECT_EQ(editor.State().Text("Name_Name").size(), 31u);
  EXPECT_EQ(host.busyCount, 1);
  editor.Cancel();
  EXPECT_EQ(host.busyCount, 0);

  editor.SelectRow(MonitorRow(1));
  web->Image().options |= kMonitorDeleted;  // gone since the tree was filled
  EXPECT_FALSE(editor.StartEdit(false));
  EXPECT_EQ(editor.Page(), MonitorPage::kOverview);
  EXPECT_EQ(host.busyCount, 0);
}

// A name the record cannot keep whole is refused, never cut at the save;
// the copies' names are cut on a character boundary.
TEST_F(MonitorEditorTest, ANameLongerThanItsFieldIsRefusedAndCopiesAreCutOnACharacterBoundary) {
  EXPECT_EQ(CutUtf8("abc", 31), "abc");
  // 30 ASCII bytes then a two-byte character: the character does not fit.
  const std::string name = std::string(30, 'x') + "\xC3\xA9";
  EXPECT_EQ(CutUtf8(name, 31), std::string(30, 'x'));
  ASSERT_TRUE(editor.StartNew());
  editor.State().Set("Name_Name", name);
  editor.State().SetInt("MonitorType", MonitorTypeItem(kMonitorKindPort));
  const PageCheck refused = editor.Next();
  EXPECT_FALSE(refused.passed);
  EXPECT_EQ(refused.focus, "Name_Name");
  EXPECT_EQ(editor.Page(), MonitorPage::kName);
  ASSERT_FALSE(host.messages.shown.empty());
  EXPECT_EQ(host.messages.shown.back().text, "The name would take 32 bytes; at most 31 are stored");
  editor.Cancel();
  NewPortMonitor(std::string(29, 'x') + "\xC3\xA9");
  editor.Next();
  EXPECT_EQ(data.model.FindMonitor(editor.SavedId(), false, false, false)->GetName(), std::string(29, 'x') + "\xC3\xA9");
}

// A query that reached the page from a history list and does not fit is
// refused going back as going on: the working image would keep it cut.
TEST_F(MonitorEditorTest, PreviousRefusesAQueryTheImageCannotKeep) {
  ASSERT_TRUE(editor.StartNew());
  editor.State().Set("Name_Name", "Processes");
  editor.State().SetInt("MonitorType", MonitorTypeItem(kMonitorKindWmi));
  ASSERT_TRUE(editor.Next().passed);
  ASSERT_EQ(editor.Page(), MonitorPage::kQuery);
  const std::string query = "SELECT Name FROM Win32_Process WHERE Name = '" + std::string(254, 'p') + "'";
  editor.State().Set("QueryString", query);
  editor.Previous();
  EXPECT_EQ(editor.Page(), MonitorPage::kQuery);
  ASSERT_FALSE(host.messages.shown.empty());
  EXPECT_EQ(host.messages.shown.back().text,
            "The query would take " + std::to_string(query.size()) + " bytes; at most 255 are stored");
  EXPECT_EQ(editor.State().Text("QueryString"), query) << "left as it stood";
  editor.State().Set("QueryString", "SELECT Name FROM Win32_Process");
  editor.Previous();
  EXPECT_EQ(editor.Page(), MonitorPage::kName);
  editor.Cancel();
}

TEST_F(MonitorEditorTest, CommandOneIsRefusedMidEditAndClosingGivesTheBusyCountBack) {
  editor.ShowOverview();
  EXPECT_TRUE(editor.TakeOpenOrder());
  ASSERT_TRUE(editor.StartNew());
  EXPECT_EQ(host.busyCount, 1);
  EXPECT_FALSE(editor.TakeOpenOrder());
  editor.Close();
  EXPECT_EQ(host.busyCount, 0);
  editor.Close();
  EXPECT_EQ(host.busyCount, 0);
}

TEST_F(MonitorEditorTest, ChangesDeniedStartNothing) {
  host.changeDenied = true;
  editor.ShowOverview();
  editor.SelectRow(MonitorRow(1));
  EXPECT_FALSE(editor.NextEnabled());
  EXPECT_FALSE(editor.StartNew());
  EXPECT_FALSE(editor.StartEdit(false));
  EXPECT_EQ(editor.Delete(), "denied");
}

TEST_F(MonitorEditorTest, RangesAndTemplatesGetNoTargets) {
  alpha->AddMonitorId(1);
  editor.ShowOverview();
  editor.SelectRow(MonitorRow(1));
  ASSERT_TRUE(editor.StartEdit(false));
  editor.State().SetBool("Name_Template", true);
  editor.Next();
  editor.Next();
  editor.Next();
  ASSERT_EQ(editor.Page(), MonitorPage::kTargets);
  EXPECT_FALSE(editor.TargetsEnabled());
  EXPECT_EQ(editor.TargetCaption(), "Targets cannot be set on Template monitors.");
  editor.Next();
  EXPECT_FALSE(alpha->HasMonitorId(1));
  EXPECT_TRUE(data.model.FindMonitor(1, false, false, true)->HasOption(kMonitorTemplate));

  ASSERT_TRUE(editor.StartNew());
  editor.State().Set("Name_Name", "Range");
  editor.State().SetInt("MonitorType", MonitorTypeItem(kMonitorKindIpRange));
  editor.Next();
  editor.State().Set("Port_IPFrom", "10.0.0.1");
  editor.State().Set("Port_IPTo", "10.0.0.4");
  editor.RangeChanged();
  ASSERT_TRUE(editor.Next().passed);
  EXPECT_EQ(editor.NextCaption(), "Save");  // the Event page is a range's last
  editor.Next();
  EXPECT_EQ(editor.Page(), MonitorPage::kOverview);
  EXPECT_EQ(data.CommittedKinds().back(), "Monitor");
  CountedArray<std::uint32_t> targets;
  ListMonitorTargets(data.model, editor.SavedId(), true, &targets, true);
  EXPECT_EQ(targets.Count(), 0u);
}

TEST_F(MonitorEditorTest, ARangeIsDeletedOnlyWhenEveryAddressIsExcluded) {
  MonitorObject* range = data.AddMonitor(9, kMonitorKindIpRange, "Lab");
  range->Image().ports.firstAddress = 0x0A000001;
  range->Image().ports.lastAddress = 0x0A000002;
  range->Image().ports.rangeFlags[0] = 1;
  editor.ShowOverview();
  editor.SelectRow(MonitorRow(9));
  EXPECT_EQ(editor.DetailsCaption(), "Details (Addresses: 1)");
  EXPECT_EQ(editor.Delete(), "in-use");
  EXPECT_EQ(host.messages.shown.back().text, "This monitor is currently in use, and cannot be deleted.");
  range->Image().ports.rangeFlags[1] = 1;
  host.messages.answers.push_back(MessageResult::kNo);
  EXPECT_EQ(editor.Delete(), "cancelled");
  host.messages.answers.push_back(MessageResult::kYes);
  EXPECT_EQ(editor.Delete(), "deleted");
  EXPECT_TRUE(range->HasOption(kMonitorDeleted));
  EXPECT_EQ(data.CommittedKinds(), std::vector<std::string>{"Monitor"});
}

// A refused commit used to pass for a sent one: the answer was not read.
TEST_F(MonitorEditorTest, ARefusedCommitIsReportedAndTheModelKeepsTheChange) {
  data.DenyCommits();
  ASSERT_FALSE(host.IsChangeDenied());
  NewPortMonitor("Refused");
  editor.TargetClicked(TargetRow(100), true);
  editor.Next();
  ASSERT_FALSE(editor.Commits().empty());
  EXPECT_EQ(editor.Commits().back().kind, "Monitor");
  EXPECT_EQ(editor.Commits().back().result, kCommitNotAllowed);
  EXPECT_NE(editor.CommitWarning().find("was not sent"), std::string::npos);
  EXPECT_NE(editor.CommitWarning().find("console-a"), std::string::npos);
  EXPECT_EQ(editor.StatusPanel3().rfind("Not sent: ", 0), 0u);
  EXPECT_EQ(host.messages.shown.back().icon, MessageIcon::kWarning);
  EXPECT_NE(data.model.FindMonitor(2, false, false, false), nullptr);
  EXPECT_TRUE(data.CommittedKinds().empty());
}

// Re-saving used to drop the pairings the targets had approved: taking the
// monitor off every target purges them.
TEST_F(MonitorEditorTest, ResavingKeepsThePairingsOfTargetsThatStay) {
  data.AddResponse(20, "Page", kResponseApprovedPairsOnly);
  alpha->AddMonitorId(1);
  alpha->AddResponseId(20);
  beta->AddMonitorId(1);
  beta->AddResponseId(20);
  Pairings::Add(data.model.PairingChain(), 100, false, 20, 1);
  Pairings::Add(data.model.PairingChain(), 101, false, 20, 1);
  editor.ShowOverview();
  editor.SelectRow(MonitorRow(1));
  ASSERT_TRUE(editor.StartEdit(false));
  editor.State().Set("Name_Name", "Web port renamed");
  editor.Next();
  editor.Next();
  editor.Next();
  ASSERT_EQ(editor.Page(), MonitorPage::kTargets);
  editor.TargetClicked(TargetRow(101), false);  // beta leaves
  editor.Next();
  EXPECT_TRUE(Pairings::Contains(data.model.PairingChain(), 100, false, 20, 1));
  EXPECT_FALSE(Pairings::Contains(data.model.PairingChain(), 101, false, 20, 1));
  EXPECT_EQ(data.CommittedKinds().back(), "Monitor");
  const std::vector<std::string> kinds = data.CommittedKinds();
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[kinds.size() - 2], "MonResPair");
  EXPECT_EQ(data.model.FindMonitor(1, false, false, false)->Image().revision, 2);
}

// Ids are signed 16-bit: past 32767 a save wrapped to a negative id.
TEST_F(MonitorEditorTest, ASaveIsRefusedWhenTheIdsAreUsedUp) {
  EXPECT_EQ(NextMonitorId(0), 1);
  EXPECT_EQ(NextMonitorId(32766), 32767);
  EXPECT_EQ(NextMonitorId(32767), 0);
  EXPECT_EQ(NextMonitorId(65535), 0);
  data.model.store.highestMonitorId = 32767;
  NewPortMonitor("One too many");
  editor.Next();
  EXPECT_EQ(host.messages.shown.back().text, "No more monitor ids are available in this database");
  EXPECT_EQ(editor.Page(), MonitorPage::kTargets);
  EXPECT_EQ(data.model.store.highestMonitorId, 32767);
  EXPECT_TRUE(data.CommittedKinds().empty());
}

TEST_F(MonitorEditorTest, AMonitorGoneAtSaveIsSavedAsNewAndNoOtherRecordIsOverwritten) {
  MonitorObject* other = data.AddMonitor(7, kMonitorKindPort, "Other");
  editor.ShowOverview();
  editor.SelectRow(MonitorRow(1));
  ASSERT_TRUE(editor.StartEdit(false));
  web->Image().options |= kMonitorDeleted;
  editor.Next();
  editor.Next();
  editor.Next();
  editor.Next();
  EXPECT_EQ(editor.SavedId(), 2);
  EXPECT_EQ(other->GetName(), "Other");
  EXPECT_TRUE(web->HasOption(kMonitorDeleted));
  EXPECT_NE(host.messages.shown.front().text.find("saved as a new monitor"), std::string::npos);
}

// Two editors on one monitor, each started before the other saved (two
// consoles, or two windows): each record marks what its edit changed, so
// the model and an engine applying the commit file keep both changes.
TEST_F(MonitorEditorTest, TwoEditorsChangingDifferentFieldsKeepBoth) {
  MonitorEditor other{host};
  const auto start = [](MonitorEditor& e) {
    e.ShowOverview();
    for (const RowId row : e.MonitorTree().AllRows()) {
      if (e.MonitorTree().Level(row) == 2 && e.MonitorTree().Row(row)->id == 1) e.SelectRow(row);
    }
    return e.StartEdit(false);
  };
  const auto save = [](MonitorEditor& e) {
    for (int page = 0; page < 4; ++page) e.Next();
  };
  ASSERT_TRUE(start(editor));
  ASSERT_TRUE(start(other));
  editor.State().Set("Name_Name", "Web servers");
  save(editor);
  other.State().SetBool("Name_Pause", true);
  save(other);
  EXPECT_EQ(web->GetName(), "Web servers");
  EXPECT_TRUE(web->HasOption(kMonitorPaused));

  test::EditorModel engine;
  engine.AddMonitor(1, kMonitorKindPort, "Web port")->SetPort(0, 80, true);
  CommitApplier applier(engine.model);
  ASSERT_EQ(applier.ApplyFile(data.model.location.commitFile), kCommitApplyComplete);
  const MonitorObject* applied = engine.model.FindMonitor(1, false, false, true);
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->GetName(), "Web servers");
  EXPECT_TRUE(applied->HasOption(kMonitorPaused));
}

// A save on a console that read before another console changed the same
// targets: the records carry the ids and pairings this save took off and
// put back, so an engine applying them keeps the other console's monitor
// on beta and its pairing for beta.
TEST_F(MonitorEditorTest, AResaveKeepsWhatAnotherConsoleGaveItsTargets) {
  test::EditorModel engine;
  for (test::EditorModel* m : {&data, &engine}) {
    m->AddResponse(20, "Page", kResponseApprovedPairsOnly);
    if (m == &engine) {
      m->AddDomain("corp", 5);
      m->AddNode(1, 100, "alpha", 5);
      m->AddNode(1, 101, "beta", 5);
      m->AddMonitor(1, kMonitorKindPort, "Web port")->SetPort(0, 80, true);
    }
    for (const std::uint32_t id : {100u, 101u}) {
      DynamicData* node = m->model.FindNode(nullptr, id, true);
      node->flags &= ~kDdInheritMonitors;
      node->AddMonitorId(1);
      node->AddResponseId(20);
    }
    Pairings::Add(m->model.PairingChain(), 100, false, 20, 1);
  }
  // What the other console committed and the engine holds.
  engine.model.FindNode(nullptr, 101, true)->AddMonitorId(3);
  Pairings::Add(engine.model.PairingChain(), 101, false, 20, 1);

  editor.ShowOverview();
  editor.SelectRow(MonitorRow(1));
  ASSERT_TRUE(editor.StartEdit(false));
  editor.State().Set("Name_Name", "Web port renamed");
  for (int page = 0; page < 4; ++page) editor.Next();
  const std::vector<std::string> kinds = data.CommittedKinds();
  ASSERT_EQ(kinds.back(), "Monitor");
  ASSERT_NE(std::find(kinds.begin(), kinds.end(), "MonResPair"), kinds.end());

  CommitApplier applier(engine.model);
  ASSERT_EQ(applier.ApplyFile(data.model.location.commitFile), kCommitApplyComplete);
  const DynamicData& beta = *engine.model.FindNode(nullptr, 101, true);
  EXPECT_TRUE(beta.HasMonitorId(1));
  EXPECT_TRUE(beta.HasMonitorId(3));
  EXPECT_TRUE(engine.model.FindNode(nullptr, 100, true)->HasMonitorId(1));
  EXPECT_TRUE(Pairings::Contains(engine.model.PairingChain(), 100, false, 20, 1));
  EXPECT_TRUE(Pairings::Contains(engine.model.PairingChain(), 101, false, 20, 1));
}

TEST_F(MonitorEditorTest, BrowseHandsTheTextToTheBrowserOfTheKindAndPreviousGoesBack) {
  struct Case {
    int kind;
    int group;
    const char* first;
    const char* sent;
  };
  for (const Case& c : {Case{kMonitorKindSnmp, 14, "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.3.0"},
                        Case{kMonitorKindWmi, 4, "cimv2", "SELECT Name FROM Win32_Service|cimv2"}}) {
    ASSERT_TRUE(editor.StartNew());
    editor.State().Set("Name_Name", "Query");
    editor.State().SetInt("MonitorType", MonitorTypeItem(c.kind));
    ASSERT_TRUE(editor.Next().passed);
    ASSERT_EQ(editor.Page(), MonitorPage::kQuery);
    editor.State().Set("NameSpace", c.first);
    editor.State().Set("QueryString", "SELECT Name FROM Win32_Service");
    editor.Browse();
    ASSERT_FALSE(host.posted.empty());
    EXPECT_EQ(host.posted.back().group, c.group);
    EXPECT_EQ(host.posted.back().command, 2);
    EXPECT_EQ(host.posted.back().payload, c.sent);
    editor.Previous();
    EXPECT_EQ(editor.Page(), MonitorPage::kName);
    EXPECT_EQ(editor.Stage(), 1);
    editor.Cancel();
  }
  EXPECT_EQ(host.busyCount, 0);
}

}  // namespace
}  // namespace qv
