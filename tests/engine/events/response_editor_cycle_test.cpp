// A port monitor and a program response saved through the editors' rules
// (qvdiag monitor-save and response-save, which commit as the console does)
// reach the engine through the commit file: the next mosswick cycle finds
// the monitored port on this machine closed, raises the monitor's event and
// starts the response's program with its arguments. A monitor that allows
// one failure starts it only in the second cycle that finds the port closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "common/records/dynamic_data.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/events/response_recorder.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"

namespace qv {
namespace {

class ResponseEditorCycleTest : public test::EngineTest {
 protected:
  void SetUp() override { NameDatabase(); }
  // The record id of the one device the first cycle stores (0 on failure).
  std::uint32_t FirstCycle() {
    EXPECT_EQ(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0);
    EngineData model;
    YDB_DataBaseEngine reader;
    MountTableSlots slots{};
    std::string log;
    const int mounted = MountDatabase(model, reader, slots, log, DatabasePath());
    reader.Close(true);
    EXPECT_EQ(mounted, 1) << log;
    return model.DeviceCount() == 1 ? model.FirstDevice()->recordId : 0;
  }
};

TEST_F(ResponseEditorCycleTest, AClosedLoopbackPortStartsTheProgramResponseInOneCycle) {
  const std::uint32_t device = FirstCycle();
  ASSERT_NE(device, 0u);
  const std::string closed = std::to_string(test::UnusedLoopbackTcpPort());
  const std::filesystem::path alarms = home_.Path() / "alarms";
  std::filesystem::create_directories(alarms);

  auto r = test::Qvdiag({"monitor-save", DatabasePath(), "--new", "--set", "Name_Name=Closed port", "--set",
                         "MonitorType=2", "--set", "Ports=" + closed, "--set", "SeverityLevel=70", "--targets",
                         std::to_string(device)});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("saved id=1 revision=1 kind=2 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Monitor n=1 result="), std::string::npos) << r.out;

  r = test::Qvdiag({"response-save", DatabasePath(), "--new", "--set", "Name_Name=Alarm", "--set", "ResponseType=1",
                    "--set", "Trigger_Tres=1", "--set", "TresholdLevel=1", "--set",
                    std::string("ProcessName=") + test::ResponseRecorderPath(), "--set", "StartDir=" + alarms.string(),
                    "--set", "Param=%device %severity", "--targets", std::to_string(device)});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("saved id=1 revision=1 kind=3 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("commit kind=Response n=2 result="), std::string::npos) << r.out;

  ASSERT_EQ(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0) << ReadFile(LogPath());
  const auto records = test::RecorderRecords(alarms);
  ASSERT_EQ(records.size(), 1u) << ReadFile(LogPath());
  ASSERT_EQ(records[0].arguments.size(), 2u);
  EXPECT_FALSE(records[0].arguments[0].empty());
  EXPECT_EQ(records[0].arguments[1], "70");
}

TEST_F(ResponseEditorCycleTest, AMonitorAllowingOneFailureStartsTheResponseInTheSecondFailingCycle) {
  const std::uint32_t device = FirstCycle();
  ASSERT_NE(device, 0u);
  const std::string closed = std::to_string(test::UnusedLoopbackTcpPort());
  const std::filesystem::path alarms = home_.Path() / "alarms";
  std::filesystem::create_directories(alarms);
  auto r = test::Qvdiag({"monitor-save", DatabasePath(), "--new", "--set", "Name_Name=Closed port", "--set",
                         "MonitorType=2", "--set", "Ports=" + closed, "--set", "SeverityLevel=70", "--set",
                         "Name_Failure=1", "--targets", std::to_string(device)});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  r = test::Qvdiag({"response-save", DatabasePath(), "--new", "--set", "Name_Name=Alarm", "--set", "ResponseType=1",
                    "--set", "Trigger_Tres=1", "--set", "TresholdLevel=1", "--set",
                    std::string("ProcessName=") + test::ResponseRecorderPath(), "--set", "StartDir=" + alarms.string(),
                    "--set", "Param=%device %severity", "--targets", std::to_string(device)});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  ASSERT_EQ(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0) << ReadFile(LogPath());
  EXPECT_TRUE(test::RecorderRecords(alarms).empty()) << "the first failure is allowed\n" << ReadFile(LogPath());

  ASSERT_EQ(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0) << ReadFile(LogPath());
  const auto records = test::RecorderRecords(alarms);
  ASSERT_EQ(records.size(), 1u) << ReadFile(LogPath());
  ASSERT_EQ(records[0].arguments.size(), 2u);
  EXPECT_EQ(records[0].arguments[1], "70");
}

}  // namespace
}  // namespace qv
