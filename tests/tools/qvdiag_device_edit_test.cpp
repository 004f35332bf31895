// qvdiag device-edit over a database that ydb-create writes, with the
// service settings in the data folder's registry: the records each command
// sends, read back by commit-list, and what a refused commit leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/model/commit_applier.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "common/records/dynamic_data.h"
#include "common/records/pairings.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

class QvdiagDeviceEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    commits_ = (home_.Path() / "net_commit.bdat").string();
    auto r = Qvdiag({"ydb-create", db_, "--devices", "3", "--users", "2", "--domains", "1", "--fill"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Qvdiag({"reg", "set", "\\Software\\KX Software\\Quorvantis Pro\\Service", "DatabaseName", "s:net",
                "DatabaseDir", "s:" + home_.Path().string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The database as it is stored, the commit file left unapplied.
  void MountAsStored(EngineData& model) {
    std::string log;
    MountOutcome outcome;
    MountOptions options;
    options.applyCommits = false;
    ASSERT_EQ(MountDatabaseFile(db_, "", model, options, log, outcome), 1) << log;
  }
  test::TempHome home_;
  std::string db_;
  std::string commits_;
};

TEST_F(QvdiagDeviceEdit, ApplyAndTheMenuCommandsSendTheirRecords) {
  auto r = Qvdiag({"device-edit", db_, "device2", "--policy", "allow", "--sender", "desk-7", "IgnoreDevice=1",
                   "GuaranteePeriod=12", "NotificationGroup=1", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=1\ncommit kind=DD_Values2 n=36 result=2\n"
                       "commit kind=DD_SLA n=64 result=3\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" status=Device settings updated\n"), std::string::npos) << r.out;
  r = Qvdiag({"commit-list", commits_, "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each record carries the field mark of what the window changed.
  EXPECT_NE(r.out.find("kind=DD_Values sender=desk-7 n=388\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  changed=flags&0x00000001,changeRequest\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  changeRequest=0x00020002\n"), std::string::npos) << "the online code" << r.out;
  EXPECT_NE(r.out.find("  warrantyMonths=12\n"), std::string::npos) << r.out;

  r = Qvdiag({"device-edit", db_, "device2", "--policy", "allow", "--delete"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=1\nwindow=close\n"), std::string::npos) << r.out;

  r = Qvdiag({"device-edit", db_, "device1", "--policy", "allow", "--monitors", ""});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Monitor n=196 result=1\nwindow=committed\n"), std::string::npos) << r.out;

  EXPECT_EQ(Qvdiag({"device-edit", db_, "device2", "--apply", "--delete"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-edit", db_, "device2", "--responses", "3"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-edit", db_, "device2", "NoSuchControl=1", "--apply"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-edit", db_, "nosuch", "--apply"}).exitCode, 1);
}

// Two consoles that read the device before either applied, each changing
// another field: each record marks its own field only, so applying both
// keeps both (the warranty no longer goes back to 24). The database's
// write-access list keeps each console from seeing the other's pending
// record, as two consoles whose windows were open before either applied.
TEST_F(QvdiagDeviceEdit, TwoConsolesChangingDifferentFieldsMarkOnlyTheirOwn) {
  auto r = Qvdiag({"device-edit", db_, "device2", "--policy", "allow", "GuaranteePeriod=12", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  r = Qvdiag({"device-edit", db_, "device2", "--policy", "allow", "CustomerNumber=CUST-9", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  r = Qvdiag({"commit-list", commits_, "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::size_t second = r.out.find("kind=DD_Values", r.out.find("kind=DD_SLA"));
  ASSERT_NE(second, std::string::npos) << r.out;
  const std::string first = r.out.substr(0, second);
  const std::string later = r.out.substr(second);
  EXPECT_NE(first.find("kind=DD_SLA sender="), std::string::npos) << r.out;
  EXPECT_NE(first.find("  warrantyMonths=12\n"), std::string::npos) << r.out;
  EXPECT_NE(first.find("  changed=warrantyMonths\n"), std::string::npos) << r.out;
  // The second console still holds 24 months in its copy, but does not send
  // them as its change.
  EXPECT_NE(later.find("  warrantyMonths=24\n"), std::string::npos) << r.out;
  EXPECT_NE(later.find("  changed=customerNumber\n"), std::string::npos) << r.out;
  EXPECT_EQ(later.find("changed=warrantyMonths"), std::string::npos) << r.out;

  // One cycle: the database's model takes both records as the engine's
  // applier takes them, and keeps both changes.
  EngineData model;
  ASSERT_NO_FATAL_FAILURE(MountAsStored(model));
  model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  std::string notes;
  ASSERT_EQ(ApplyCommitFile(model, true, &notes), kCommitApplyComplete) << notes;
  const DynamicData* device = model.FindNodeByName(nullptr, "device2", kAnyDomainId, false);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->warrantyMonths, 12) << notes;
  EXPECT_EQ(device->CustomerNumber(), "CUST-9") << notes;
}

// The monitor and response choice of one console and a monitor saved on
// another console that read the database before, in either order: each
// console's "DD_Monitor" carries only the ids it added, so one cycle keeps
// the device's chosen monitor and response and adds the new monitor.
TEST_F(QvdiagDeviceEdit, AMonitorSavedOnAnotherConsoleKeepsTheChosenIds) {
  const std::vector<std::string> choose = {"device-edit", db_, "device2", "--policy", "allow",
                                           "--monitors", "1", "--responses", "1"};
  const std::vector<std::string> save = {"monitor-save", db_, "--new", "--allowed", "--set", "Name_Name=Web",
                                         "--set", "MonitorType=2", "--set", "Ports=80", "--targets", "3"};
  for (const bool chooseFirst : {true, false}) {
    std::filesystem::remove(commits_);
    for (const auto& command : chooseFirst ? std::vector{choose, save} : std::vector{save, choose}) {
      const auto r = Qvdiag(command);
      ASSERT_EQ(r.exitCode, 0) << command[0] << ": " << r.err << r.out;
      if (command == save) {
        ASSERT_NE(r.out.find("saved id=6 "), std::string::npos) << r.out;
      }
    }
    EngineData model;
    ASSERT_NO_FATAL_FAILURE(MountAsStored(model));
    model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
    std::string notes;
    ASSERT_EQ(ApplyCommitFile(model, true, &notes), kCommitApplyComplete) << notes;
    const DynamicData* device = model.FindNodeByName(nullptr, "device2", kAnyDomainId, false);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->recordId, 3u);
    EXPECT_TRUE(device->HasMonitorId(1)) << chooseFirst << notes;
    EXPECT_TRUE(device->HasMonitorId(6)) << chooseFirst << notes;
    EXPECT_TRUE(device->HasResponseId(1)) << chooseFirst << notes;

    // The records show the ids each console added.
    const auto r = Qvdiag({"commit-list", commits_, "--decode"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  monitorIds.added=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  responseIds.added=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  monitorIds.added=6\n"), std::string::npos) << r.out;
  }
}

// A new database holds no pairing table: a pairing chosen with its monitor
// and response still goes out after the lists, and the database mounted
// with the pending commit file holds it.
TEST_F(QvdiagDeviceEdit, APairingChosenOnANewDatabaseIsStored) {
  auto r = Qvdiag({"device-edit", db_, "device2", "--policy", "allow", "--monitors", "1", "--responses", "1",
                   "--pairs", "1:1"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("window=committed\n"), std::string::npos) << r.out;
  r = Qvdiag({"commit-list", commits_, "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("kind=MonResPair sender="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  pairs.added=1/1/3\n"), std::string::npos) << r.out;

  EngineData model;
  ASSERT_NO_FATAL_FAILURE(MountAsStored(model));
  EXPECT_EQ(model.PairingChain(), nullptr) << "written without a pairing table";
  model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  std::string notes;
  ASSERT_EQ(ApplyCommitFile(model, true, &notes), kCommitApplyComplete) << notes;
  EXPECT_TRUE(Pairings::Contains(model.PairingChain(), 3, false, 1, 1)) << notes;

  EXPECT_EQ(Qvdiag({"device-edit", db_, "device2", "--monitors", "1", "--pairs", "1:1"}).exitCode, 2);
}

TEST_F(QvdiagDeviceEdit, ARefusedCommitIsReportedNotShownAsDone) {
  // A new database's write-access list lets no console commit.
  const auto r = Qvdiag({"device-edit", db_, "device2", "--lock", "1"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=-4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("box caption=Quorvantis text=Write failure!: -4: the write-access list of the database does not let '"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" status=Write failure!: -4: the write-access list of the database does not let '"), std::string::npos) << r.out;
}

TEST_F(QvdiagDeviceEdit, CopiesOfEveryList) {
  const std::string page = (home_.Path() / "copy_device.html").string();
  auto r = Qvdiag({"device-copy", db_, "device2", "--table", "3", "--html", page});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("bytes=", 0), 0u) << r.out;
  EXPECT_GT(std::stoul(r.out.substr(6)), 1000u);
  r = Qvdiag({"device-copy", db_, "device2", "--table", "4", "--text"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("device2\n"), std::string::npos);
  // The timeline and the audits carry their filter lines, every list its
  // section title.
  const struct {
    const char* table;
    const char* expected;
  } lists[] = {{"0", "Show (from -> to): "}, {"1", "Show since: "}, {"2", "Monitors and responses"}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.table);
    r = Qvdiag({"device-copy", db_, "device2", "--table", list.table, "--text"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("device2\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(list.expected), std::string::npos) << r.out;
  }
  EXPECT_EQ(Qvdiag({"device-copy", db_, "device2", "--table", "5", "--text"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-copy", db_, "device2", "--table", "-1", "--text"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-copy", db_, "device2", "--table", "3"}).exitCode, 2);
}

// Every change a console sends names the database it was made against: the
// listing shows that identity before the change, as the database's header
// holds it.
TEST_F(QvdiagDeviceEdit, TheListingShowsTheDatabaseAChangeWasMadeAgainst) {
  auto r = Qvdiag({"device-edit", db_, "device2", "--policy", "allow", "CustomerNumber=CUST-9", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  std::uint64_t identity = 0;
  {
    std::ifstream in(db_, std::ios::binary);
    in.seekg(120);
    in.read(reinterpret_cast<char*>(&identity), sizeof identity);
  }
  ASSERT_NE(identity, 0u);
  r = Qvdiag({"commit-list", commits_, "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::size_t named = r.out.find("  database=" + std::to_string(identity) + "\nkind=DD_SLA ");
  EXPECT_NE(named, std::string::npos) << r.out;
  EXPECT_NE(r.out.rfind("kind=_Database ", named), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv
