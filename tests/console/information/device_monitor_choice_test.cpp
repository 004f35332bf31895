// The _Monitors choice through a scripted selection dialog and the
// Notifications list, over a mounted database and its commit file.
#include "console/information/device_monitor_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "common/model/commit_id_delta.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/records/domain_work_group.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/response_object.h"
#include "console/information/device_information.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {

class DeviceMonitorChoiceTest : public test::DeviceDatabaseFixture {
 protected:
  DeviceMonitorChoiceTest() {
    builder.AddDomain(DomainWorkGroup("office", 5, nullptr));
    DynamicData pc = test::MakeNode(1, "pc-01", 1, 5);
    pc.flags |= kDdInheritMonitors;
    builder.AddNode(pc);
    WriteDatabase();
    Mount();
    LoadServiceSettings();
    EngineData& model = settings->ModelRef();
    for (const int16_t id : {7, 8}) {
      auto monitor = std::make_unique<MonitorObject>();
      monitor->Image().id = id;
      model.InsertMonitorAtHead(std::move(monitor));
    }
    model.FindDomain(5)->monitorIds[0] = 7;
  }
  std::string CommitFile() const { return (home.Path() / "net_commit.bdat").string(); }
  DynamicData& Stored() { return *settings->Model()->FindNode(nullptr, 1, false); }
  std::vector<uint32_t> Monitors(const DynamicData& node, bool inherited) {
    std::vector<MonitorResponseItem> items;
    CollectNodeMonitors(*settings->Model(), node, true, items, true);
    std::vector<uint32_t> ids;
    for (const MonitorResponseItem& item : items) {
      if (item.inherited == inherited) ids.push_back(item.id);
    }
    return ids;
  }
  test::RecordingMessages messages;
};

TEST_F(DeviceMonitorChoiceTest, TheChoiceBecomesTheDevicesOwnListAndTheDomainsStays) {
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  NodeCommits commits(window, &messages);
  SelectionRequest asked;
  const auto choose = [&asked](std::vector<uint16_t> ids) {
    return [&asked, ids](const SelectionRequest& request) -> std::optional<SelectionAnswer> {
      asked = request;
      return SelectionAnswer{ids, {}};
    };
  };
  // Cancelled: nothing changes, nothing is sent.
  EXPECT_EQ(EditMonitors(commits, false, [](const SelectionRequest&) { return std::optional<SelectionAnswer>(); }),
            NodeEditResult::kNothing);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));

  ASSERT_EQ(EditMonitors(commits, false, choose({8, 7})), NodeEditResult::kCommitted);
  EXPECT_EQ(asked.mode, 0x50001u) << "monitors of device kinds with the domain's rows";
  EXPECT_EQ(asked.capacity, 64);
  EXPECT_EQ(Monitors(Stored(), false), std::vector<uint32_t>{8}) << "7 stays the domain's";
  EXPECT_EQ(Monitors(Stored(), true), std::vector<uint32_t>{7});

  // None chosen: the device keeps the domain's monitors.
  ASSERT_EQ(EditMonitors(commits, false, choose({})), NodeEditResult::kCommitted);
  EXPECT_TRUE(Monitors(Stored(), false).empty());
  EXPECT_EQ(Monitors(Stored(), true), std::vector<uint32_t>{7});
  EXPECT_TRUE(std::filesystem::exists(CommitFile()));

  // Not written: the model and the copy keep their lists.
  std::filesystem::remove(CommitFile());
  std::filesystem::create_directory(CommitFile());
  EXPECT_EQ(EditMonitors(commits, false, choose({8})), NodeEditResult::kFailed);
  EXPECT_TRUE(Monitors(Stored(), false).empty());
  EXPECT_TRUE(Monitors(window.Device(), false).empty());
  EXPECT_EQ(commits.StatusText(), "Write failure!: -2");
}

// A monitor another console gave the device after the window read it (a
// mount applied it to the model) stays when the user chooses another: the
// record carries the id the user added, and the window's copy then holds
// both.
TEST_F(DeviceMonitorChoiceTest, AChoiceKeepsTheMonitorAnotherConsoleAddedMeanwhile) {
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().id = 9;
  settings->ModelRef().InsertMonitorAtHead(std::move(monitor));
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  NodeCommits commits(window, &messages);
  ASSERT_TRUE(Stored().AddMonitorId(8));
  const auto nine = [](const SelectionRequest&) { return std::optional<SelectionAnswer>(SelectionAnswer{{9}, {}}); };
  ASSERT_EQ(EditMonitors(commits, false, nine), NodeEditResult::kCommitted);
  EXPECT_EQ(Monitors(Stored(), false), (std::vector<uint32_t>{8, 9}));
  EXPECT_EQ(Monitors(commits.Copy(), false), (std::vector<uint32_t>{8, 9}));
  const std::vector<test::SentCommit> sent = test::SentCommits(CommitFile());
  ASSERT_EQ(sent.size(), 1u);
  const IdDeltaRead delta = ReadIdDelta(sent[0].kind, sent[0].mark);
  ASSERT_TRUE(delta.valid) << delta.reason;
  ASSERT_EQ(delta.delta.size(), 1u);
  EXPECT_EQ(delta.delta[0].id, 9);
  EXPECT_TRUE(delta.delta[0].added);

  // The responses chosen next send neither monitor as removed.
  const auto none = [](const SelectionRequest&) { return std::optional<SelectionAnswer>(SelectionAnswer{}); };
  ASSERT_EQ(EditMonitors(commits, true, none), NodeEditResult::kCommitted);
  EXPECT_EQ(Monitors(Stored(), false), (std::vector<uint32_t>{8, 9}));
}

// The kinds of the commit file's records, in order.
std::vector<std::string> SentKinds(const std::string& file) {
  std::vector<uint8_t> image;
  std::vector<std::string> kinds;
  if (!std::filesystem::is_regular_file(file) || !ReadCommitFile(file, image)) return kinds;
  for (const CommitRecordView& view : test::SentRecords(image)) kinds.push_back(view.head.Kind());
  return kinds;
}

TEST_F(DeviceMonitorChoiceTest, ADroppedPairingIsCommittedAfterTheLists) {
  EngineData& model = settings->ModelRef();
  auto response = std::make_unique<ResponseObject>();
  response->Image().id = 3;
  model.InsertResponseAtHead(std::move(response));
  if (model.PairingChain() == nullptr) model.SetPairingChain(std::make_unique<Pairings>(kPairingsKindPairs));
  DynamicData& stored = Stored();
  stored.AddMonitorId(8);
  stored.AddResponseId(3);
  ASSERT_EQ(Pairings::Add(model.PairingChain(), 1, false, 3, 8), 1);
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  NodeCommits commits(window, &messages);
  const auto none = [](const SelectionRequest&) { return std::optional<SelectionAnswer>(SelectionAnswer{}); };

  // Not written: the pairing stays in the model, nothing follows the
  // refused lists.
  std::filesystem::create_directory(CommitFile());
  EXPECT_EQ(EditMonitors(commits, false, none), NodeEditResult::kFailed);
  EXPECT_TRUE(Pairings::Contains(model.PairingChain(), 1, false, 3, 8));
  std::filesystem::remove(CommitFile());

  // Monitor 8 dropped: its pairing goes, and the table follows the lists.
  ASSERT_EQ(EditMonitors(commits, false, none), NodeEditResult::kCommitted);
  EXPECT_FALSE(Pairings::Contains(model.PairingChain(), 1, false, 3, 8));
  EXPECT_EQ(SentKinds(CommitFile()), (std::vector<std::string>{"DD_Monitor", "MonResPair"}));

  // The same choice again changes no pairing: only the lists are sent.
  ASSERT_EQ(EditMonitors(commits, false, none), NodeEditResult::kCommitted);
  EXPECT_EQ(SentKinds(CommitFile()), (std::vector<std::string>{"DD_Monitor", "MonResPair", "DD_Monitor"}));
}

// A database that never held a pairing mounts without a pairing table
// (every new one does): a pairing chosen with its monitor still has a place
// to go, is committed after the lists and is there again when the console
// mounts the database anew. When its record is not written, the choice
// answers failed, never "committed", and the model holds no pairing.
TEST_F(DeviceMonitorChoiceTest, APairingChosenOnADatabaseWithoutAPairingTableIsStored) {
  EngineData& model = settings->ModelRef();
  ASSERT_EQ(model.PairingChain(), nullptr) << "a database written without pairings mounts without the table";
  auto response = std::make_unique<ResponseObject>();
  response->Image().id = 3;
  model.InsertResponseAtHead(std::move(response));
  ASSERT_TRUE(Stored().AddMonitorId(8));
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  NodeCommits commits(window, &messages);
  const auto threeWithEight = [](const SelectionRequest&) {
    return std::optional<SelectionAnswer>(SelectionAnswer{{3}, {8, 3}});
  };

  auto faulty = std::make_shared<test::FaultyFileSystem>();
  model.commitAccess = CommitFileAccess{faulty};
  ASSERT_EQ(EditMonitors(commits, true, threeWithEight), NodeEditResult::kCommitted) << commits.StatusText();
  EXPECT_TRUE(Pairings::Contains(model.PairingChain(), 1, false, 3, 8));
  EXPECT_EQ(SentKinds(CommitFile()), (std::vector<std::string>{"DD_Monitor", "MonResPair"}));
  const int operations = faulty->Operations();

  // The same choice once more on the database without the table, its last
  // step (the flush of the pairing's record) failing: the lists went out,
  // the pairing did not.
  const auto fresh = [&] {
    std::filesystem::remove(CommitFile());
    model.SetPairingChain(nullptr);
    faulty->Reset();
  };
  fresh();
  faulty->FailAt(operations - 1);
  EXPECT_EQ(EditMonitors(commits, true, threeWithEight), NodeEditResult::kFailed);
  faulty->FailAt(-1);
  EXPECT_EQ(commits.StatusText().rfind(kWriteFailure, 0), 0u) << commits.StatusText();
  EXPECT_FALSE(Pairings::Contains(model.PairingChain(), 1, false, 3, 8));
  EXPECT_EQ(SentKinds(CommitFile()), (std::vector<std::string>{"DD_Monitor"}));
  settings->TakeCommitErrors();

  // Written, it is there again when the console mounts the database anew.
  fresh();
  ASSERT_EQ(EditMonitors(commits, true, threeWithEight), NodeEditResult::kCommitted) << commits.StatusText();
  MountAgain();
  EXPECT_TRUE(Pairings::Contains(settings->Model()->PairingChain(), 1, false, 3, 8))
      << "the pending commit file gives the pairing back";
}

TEST_F(DeviceMonitorChoiceTest, NotificationsOfTheDeviceOnlyNeverItsNamesakeDomains) {
  EngineData& model = settings->ModelRef();
  model.Events().push_back(std::make_unique<EventObject>(0, 1, false, 191));
  model.Events().push_back(std::make_unique<EventObject>(0, 1, true, 191));  // domain 1
  model.Events().push_back(std::make_unique<EventObject>(7, 1, false, 3));   // a monitor's event
  model.Events().push_back(std::make_unique<EventObject>(0, 2, false, 191));
  const std::vector<const EventObject*> found = DeviceNotifications(model, 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], model.Events()[0].get());
  EXPECT_EQ(NotificationsStatus(0), "No notifications");
  EXPECT_EQ(NotificationsStatus(3), "3 notifications");

  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  window.EditDevice().optionsA &= ~kDdOptionMonitors;
  EXPECT_FALSE(MonitorButtonsOf(window.Device()).monitors);
  EXPECT_TRUE(MonitorButtonsOf(window.Device()).responses);
}

}  // namespace
}  // namespace qv
