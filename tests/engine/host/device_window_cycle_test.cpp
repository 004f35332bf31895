// The device window's pages over what a whole mosswick cycle stores for this
// machine on a fresh data folder: its record, its first audit and its
// history, read by qvdiag through the console's settings object.
#include <gtest/gtest.h>

#include <string>

#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/run_command.h"

namespace qv {
namespace {

class DeviceWindowCycleTest : public test::EngineTest {
 protected:
  void SetUp() override { NameDatabase(); }
  // One mosswick cycle on the fresh data folder; the name of the one device
  // it stores (empty, with the failure reported, otherwise).
  std::string FirstCycle() {
    EXPECT_EQ(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0);
    EngineData model;
    YDB_DataBaseEngine reader;
    MountTableSlots slots{};
    std::string log;
    const int mounted = MountDatabase(model, reader, slots, log, DatabasePath());
    reader.Close(true);
    EXPECT_EQ(mounted, 1) << log;
    EXPECT_EQ(model.DeviceCount(), 1u);
    return model.DeviceCount() == 1 ? model.FirstDevice()->Name() : std::string();
  }
};

TEST_F(DeviceWindowCycleTest, TheAuditedMachineShowsItsOverviewAndAudit) {
  const std::string name = FirstCycle();
  ASSERT_FALSE(name.empty());

  auto r = test::Qvdiag({"device-window", DatabasePath(), name});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("result=1 status=0 caption=" + name + " page=Overview\n"), std::string::npos) << r.out;
  // The audit names the processor; the database counts the audit.
  EXPECT_EQ(r.out.find("label=Info_CPU colour=808080"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("key=Audits value=1\n"), std::string::npos) << r.out;

  r = test::Qvdiag({"audit-tree", DatabasePath(), "--device", name});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\nstatus=Audit - 1 shown\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("caption=Operating System"), std::string::npos) << "an audit of this minute is shown";
  r = test::Qvdiag({"audit-tree", DatabasePath(), "--device", name, "--browse", "Operating System"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" extra=SELECT * FROM Win32_OperatingSystem|cimv2\n"), std::string::npos) << r.out;

  r = test::Qvdiag({"device-timeline", DatabasePath(), name});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" to now"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nstatus=1 entries shown\n"), std::string::npos) << r.out;
}

// A change made in the device window's editing reaches the engine through
// the commit file, and the next cycle keeps it.
TEST_F(DeviceWindowCycleTest, AnIgnoredDeviceStaysIgnoredAfterTheNextCycle) {
  const std::string name = FirstCycle();
  ASSERT_FALSE(name.empty());
  auto r = test::Qvdiag({"device-edit", DatabasePath(), name, "IgnoreDevice=1", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" status=Device settings updated\n"), std::string::npos) << r.out;

  ASSERT_EQ(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0);
  r = test::Qvdiag({"device-window", DatabasePath(), name});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("key=Ignored"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv
