#include "engine/core/engine_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/engine_log_files.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/syslog_receiver.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint32_t kBit12 = 1u << 12;
constexpr uint32_t kBit13 = 1u << 13;

class EngineLogTest : public EngineTest {
 protected:
  void SetUp() override { NameDatabase(); }

  // An engine before its cycle: fatal lines are written but do not stop.
  std::unique_ptr<ScanningEngine> MakeEngine(std::shared_ptr<FileSystem> logFiles = nullptr) {
    ScanningEngineSetup setup = EngineSetup();
    setup.logFileSystem = std::move(logFiles);
    auto engine = std::make_unique<ScanningEngine>(std::move(setup));
    engine->SetInitialScan(false);
    EngineDataStore& store = engine->Model().store;
    store.logLevel = 3;
    store.engineOptions = kEngineOptionServiceLog | kEngineOptionEventFile;
    return engine;
  }
};

TEST_F(EngineLogTest, FilterAndPrefixes) {
  struct Case {
    bool initial;
    bool times;
    int level;
    int32_t code;
    const char* text;
    const char* line;  // nullptr: not written
  };
  const Case cases[] = {
      {false, false, 3, 0, "three", "three\r\n"},
      {false, false, 4, 0, "four", nullptr},
      {false, false, 4, 20, "four coded 20", "four coded 20\r\n"},
      {false, false, 9, 25, "nine coded 25", "nine coded 25\r\n"},
      {false, false, 4, 19, "four coded 19", nullptr},
      {true, false, 1, 1, "level one code one", "level one code one\r\n"},
      {true, false, 5, 0, "initial five", "initial five\r\n"},
      {true, false, 6, 0, "initial six", nullptr},
      {false, false, 0, -2030, "moving", "[E2030]: moving\r\n"},
      {false, true, 0, -2030, "timed", "[E2030]: timed\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::filesystem::remove(LogPath());
    auto engine = MakeEngine();
    engine->SetInitialScan(c.initial);
    if (c.times) engine->Model().store.engineOptions |= kEngineOptionLogTimeStamps;
    EXPECT_EQ(WriteEngineLog(*engine, c.level, c.code, nullptr, false, c.text), 1);
    const std::string log = ReadFile(LogPath());
    if (c.line == nullptr) {
      EXPECT_EQ(log, "");
    } else if (c.times) {
      // "hh:nn:ss: " first.
      ASSERT_EQ(log.size(), 10 + std::strlen(c.line));
      EXPECT_EQ(log.substr(2, 1), ":");
      EXPECT_EQ(log.substr(8, 2), ": ");
      EXPECT_EQ(log.substr(10), c.line);
    } else {
      EXPECT_EQ(log, c.line);
    }
  }
}

TEST_F(EngineLogTest, EmptyTextDoesNothing) {
  auto engine = MakeEngine();
  EXPECT_EQ(WriteEngineLog(*engine, 0, -2030, nullptr, false, ""), 0);
  EXPECT_EQ(WriteEngineLog(*engine, 0, 5, nullptr, false, ""), 0);
  EXPECT_TRUE(engine->Notices().empty());
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(EngineLogTest, NoticesAndCode30Options) {
  struct Case {
    uint32_t options;
    int32_t code;
    bool eventLine;
    bool notice;
    bool notification;
  };
  const Case cases[] = {
      {0, 1, false, true, false},           {0, 0, false, false, false},
      {0, 30, false, false, false},         {kBit13, 30, false, true, false},
      {kBit12, 30, false, false, true},     {kBit12 | kBit13, 30, true, true, false},
      {kBit12, 31, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options << " " << c.code << " " << c.eventLine);
    auto engine = MakeEngine();
    engine->Model().store.engineOptions |= c.options;
    const size_t events = engine->Model().Events().size();
    WriteEngineLog(*engine, 9, c.code, nullptr, c.eventLine, "noted");
    EXPECT_EQ(engine->Notices().size(), c.notice ? 1u : 0u);
    if (c.notice) {
      EXPECT_EQ(engine->Notices()[0], ScanningEngine::Notice(std::to_string(c.code), "noted"));
    }
    ASSERT_EQ(engine->Model().Events().size(), events + (c.notification ? 1 : 0));
    if (c.notification) {
      EXPECT_EQ(engine->Model().Events().back()->Kind(), kEventKindNotification);
      EXPECT_EQ(engine->Model().Events().back()->Text(), "noted");
    }
  }
}

// The engine's device folder is the model's node folder below
// DatabaseScript: "\\" of the template become "/" below a Linux folder only.
TEST_F(EngineLogTest, DeviceFoldersFollowTheScriptFolderForm) {
  auto engine = MakeEngine();
  DynamicData device(1);
  std::strcpy(device.name, "pc7");
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/q/Scripts/", "/srv/q/Scripts/Devices/pc7/"},
      {"d:\\scripts\\", "d:\\scripts\\Devices\\pc7\\"},
      {"", "Devices\\pc7\\"},
  };
  for (const Case& c : cases) {
    engine->Settings().Settings().databaseScript = c.script;
    EXPECT_EQ(DeviceLogFolder(*engine, device), c.expected) << c.script;
    EXPECT_EQ(DeviceLogFolder(*engine, device), engine->Model().NodeFolder(c.script, &device));
  }
}

TEST_F(EngineLogTest, EventLinesGoToTheEventLogAndADevicesFirstEventsFile) {
  auto engine = MakeEngine();
  engine->Model().store.logLevel = 5;
  engine->Model().store.engineOptions |= kEngineOptionPerNodeFolders;
  DynamicData device(1);
  std::strcpy(device.name, "pc7");
  device.optionsB |= 1u << 15;
  EXPECT_EQ(WriteEngineLog(*engine, 3, 0, &device, true, "pc7;offline"), 1);
  const std::string folder = DeviceLogFolder(*engine, device);
  ASSERT_THAT(folder, HasSubstr(Folder() + "Devices/"));
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(ReadFile(folder + "Events.csv"), "pc7;offline\r\n");
  EXPECT_EQ(ReadFile(Folder() + "net_events.csv"), "pc7;offline\r\n");
  EXPECT_EQ(ReadFile(LogPath()), "Creating folder: " + folder + "Events.csv\r\n");

  // The second line finds the file: no folder line.
  EXPECT_EQ(WriteEngineLog(*engine, 3, 0, &device, true, "pc7;online"), 1);
  EXPECT_EQ(ReadFile(folder + "Events.csv"), "pc7;offline\r\npc7;online\r\n");
  EXPECT_THAT(ReadFile(LogPath()), Not(HasSubstr("online")));

  // A device without its own flag writes only the global event log.
  DynamicData other(1);
  std::strcpy(other.name, "pc8");
  EXPECT_EQ(WriteEngineLog(*engine, 3, 0, &other, true, "pc8;offline"), 1);
  EXPECT_FALSE(std::filesystem::exists(DeviceLogFolder(*engine, other)));

  // Event logging off: nothing.
  engine->Model().store.engineOptions &= ~kEngineOptionEventFile;
  EXPECT_EQ(WriteEngineLog(*engine, 3, 0, &device, true, "pc7;gone"), 1);
  EXPECT_THAT(ReadFile(Folder() + "net_events.csv"), Not(HasSubstr("gone")));
}

// Lines reach the disk with the stage they belong to: the (step, progress)
// that follows them, a fatal stop, or the end of the engine. A power cut
// keeps exactly the lines of the stages that were announced, a new file's
// name included, and each file is flushed once a stage, not once a line.
TEST_F(EngineLogTest, APowerCutKeepsTheLinesOfEveryFinishedStage) {
  const std::string cut = Folder() + "cut/";
  const std::string logs = cut + "logs/";
  const std::string script = cut + "script/";
  DynamicData device(1);
  std::strcpy(device.name, "pc7");
  device.optionsB |= 1u << 15;
  enum class End { kStatus, kFatal, kEngineGone };
  for (const End end : {End::kStatus, End::kFatal, End::kEngineGone}) {
    SCOPED_TRACE(static_cast<int>(end));
    std::filesystem::remove_all(cut);
    std::filesystem::create_directories(logs);
    auto files = std::make_shared<FaultyFileSystem>();
    files->TrackPowerCuts(cut);
    auto engine = MakeEngine(files);
    engine->Settings().Settings().databaseLog = logs;
    engine->Settings().Settings().databaseScript = script;
    engine->Model().store.engineOptions |= kEngineOptionPerNodeFolders;
    for (int i = 1; i <= 3; ++i) WriteEngineLog(*engine, 1, 0, nullptr, false, "line " + std::to_string(i));
    WriteEngineLog(*engine, 1, 0, &device, true, "pc7;offline");
    const std::string deviceFile = DeviceLogFolder(*engine, device) + "Events.csv";
    switch (end) {
      case End::kStatus:
        engine->Status(1, 10);
        WriteEngineLog(*engine, 1, 0, nullptr, false, "after the stage");
        break;
      case End::kFatal:
        engine->SetFatalSuppression(false);
        EXPECT_THROW(WriteEngineLog(*engine, 0, -2030, nullptr, false, "moving"), EngineFatalStop);
        break;
      case End::kEngineGone:
        engine.reset();
        break;
    }
    int logSyncs = 0;
    for (const std::string& operation : files->Log()) logSyncs += operation == "sync " + logs + "net.log" ? 1 : 0;
    EXPECT_EQ(logSyncs, 1);
    files->CutPower();
    const std::string kept = "line 1\r\nline 2\r\nline 3\r\n";
    EXPECT_EQ(ReadFile(logs + "net.log"), end == End::kFatal ? kept + "[E2030]: moving\r\n" : kept);
    EXPECT_EQ(ReadFile(logs + "net_events.csv"), "pc7;offline\r\n");
    EXPECT_EQ(ReadFile(deviceFile), "pc7;offline\r\n");
  }
}

// The files the log writes to stay open between lines; a file moved away,
// removed or replaced in the meantime must not take the next line: it goes
// to whatever is at the name then, as if every line opened it.
TEST_F(EngineLogTest, ALineGoesToTheFileAtTheNameAfterTheOldOneWasMovedRemovedOrReplaced) {
  auto engine = MakeEngine();
  const std::string logs = Folder() + "logs/";
  std::filesystem::create_directories(logs);
  engine->Settings().Settings().databaseLog = logs;
  const std::string log = logs + "net.log";
  WriteEngineLog(*engine, 1, 0, nullptr, false, "first");
  std::filesystem::rename(log, logs + "moved.log");
  WriteEngineLog(*engine, 1, 0, nullptr, false, "after the move");
  EXPECT_EQ(ReadFile(logs + "moved.log"), "first\r\n");
  EXPECT_EQ(ReadFile(log), "after the move\r\n");
  std::filesystem::remove(log);
  WriteEngineLog(*engine, 1, 0, nullptr, false, "after the removal");
  EXPECT_EQ(ReadFile(log), "after the removal\r\n");
  std::ofstream(logs + "other.log") << "kept\r\n";
  std::filesystem::rename(logs + "other.log", log);
  WriteEngineLog(*engine, 1, 0, nullptr, false, "after the replacement");
  EXPECT_EQ(ReadFile(log), "kept\r\nafter the replacement\r\n");
  // A link put at the name is never followed: the line is refused, and the
  // file the link leads to keeps what it held.
  std::filesystem::rename(log, logs + "target.log");
  std::filesystem::create_symlink(logs + "target.log", log);
  WriteEngineLog(*engine, 1, 0, nullptr, false, "through the link");
  WriteEngineLog(*engine, 1, 0, nullptr, false, "and again");
  EXPECT_EQ(ReadFile(logs + "target.log"), "kept\r\nafter the replacement\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(log));
  // The folder itself is the one the cycle reached and holds: moved away
  // and made anew at its path, the lines stay in the folder reached (the
  // name is found in it again, never at the path).
  std::filesystem::remove(log);
  WriteEngineLog(*engine, 1, 0, nullptr, false, "in the old folder");
  std::filesystem::rename(logs, Folder() + "old-logs");
  std::filesystem::create_directories(logs);
  WriteEngineLog(*engine, 1, 0, nullptr, false, "in the reached folder");
  std::filesystem::remove(Folder() + "old-logs/net.log");
  WriteEngineLog(*engine, 1, 0, nullptr, false, "after its removal");
  EXPECT_EQ(ReadFile(Folder() + "old-logs/net.log"), "after its removal\r\n");
  EXPECT_FALSE(std::filesystem::exists(log));
}

// More device files in one stage than are held open: each is flushed once
// at the end of the stage, whether still open or closed since.
TEST_F(EngineLogTest, EveryFileOfAStageIsFlushedOnceWhetherStillOpenOrNot) {
  const std::string cut = Folder() + "many/";
  std::filesystem::create_directories(cut + "logs/");
  auto files = std::make_shared<FaultyFileSystem>();
  files->TrackPowerCuts(cut);
  auto engine = MakeEngine(files);
  engine->Settings().Settings().databaseLog = cut + "logs/";
  engine->Settings().Settings().databaseScript = cut + "script/";
  engine->Model().store.engineOptions |= kEngineOptionPerNodeFolders;
  std::vector<std::string> deviceFiles;
  for (int i = 0; i < static_cast<int>(EngineLogFiles::kHeldOpen) + 4; ++i) {
    DynamicData device(1);
    std::snprintf(device.name, sizeof device.name, "pc%d", i);
    device.optionsB |= 1u << 15;
    const std::string line = std::string(device.name) + ";offline";
    WriteEngineLog(*engine, 1, 0, &device, true, line);
    WriteEngineLog(*engine, 1, 0, &device, true, line);
    deviceFiles.push_back(DeviceLogFolder(*engine, device) + "Events.csv");
  }
  engine->Status(1, 10);
  std::map<std::string, int> syncs;
  for (const std::string& operation : files->Log()) {
    if (operation.rfind("sync ", 0) == 0) ++syncs[operation.substr(5)];
  }
  files->CutPower();
  for (std::size_t i = 0; i < deviceFiles.size(); ++i) {
    SCOPED_TRACE(deviceFiles[i]);
    EXPECT_EQ(syncs[deviceFiles[i]], 1);
    const std::string line = "pc" + std::to_string(i) + ";offline\r\n";
    EXPECT_EQ(ReadFile(deviceFiles[i]), line + line);
  }
}

TEST_F(EngineLogTest, ADeviceFolderThatCannotBeCreatedAnswersMinus3) {
  auto engine = MakeEngine();
  engine->Model().store.engineOptions |= kEngineOptionPerNodeFolders;
  std::ofstream(Folder() + "Devices") << "a file where the folder belongs";
  DynamicData device(1);
  std::strcpy(device.name, "pc7");
  device.optionsB |= 1u << 15;
  EXPECT_EQ(WriteEngineLog(*engine, 3, 0, &device, true, "pc7;offline"), -3);
}

TEST_F(EngineLogTest, AnUnopenableLogFileIsReportedToSyslogOncePerCycle) {
  SyslogReceiver receiver(home_.Path());
  SyslogWriter syslog("mosswick", receiver.Path());
  ScanningEngineSetup setup = EngineSetup();
  setup.syslog = &syslog;
  PutOne(kServiceKey, "DatabaseLog", RegistryValue::String(Folder() + "no-such-folder/"));
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  const auto lines = receiver.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("mosswick["));
  EXPECT_THAT(lines[0], HasSubstr(Folder() + "no-such-folder/net.log"));
}

// A member of the data folder's group plants links and a pipe where the
// engine writes: at the engine log, the event file, a device's event file,
// in place of a device's folder and of the mail queue's Success folder. A
// whole cycle runs: nothing outside the data folder changes, and each
// refusal is said once, in the engine log while that can be written, else
// in syslog.
TEST_F(EngineLogTest, ACycleFollowsNoLinkPlantedUnderTheDataFolderAndSaysWhatItRefused) {
  namespace fs = std::filesystem;
  TempFolder outside;
  const fs::path victim = outside.Path() / "victim";
  std::ofstream(victim) << "kept";
  fs::create_directories(outside.Path() / "folder");
  const std::string data = Folder();
  fs::create_directories(data + "Devices/pc1");
  fs::create_symlink(victim, data + "Devices/pc1/Events.csv");
  fs::create_symlink(outside.Path() / "folder", data + "Devices/pc2");
  ASSERT_EQ(::mkfifo((data + "Devices/pc3").c_str(), 0600), 0);
  fs::create_directories(data + "mail/Queue");
  fs::create_symlink(outside.Path() / "folder", data + "mail/Success");
  fs::create_symlink(victim, data + "net_events.csv");

  SyslogReceiver receiver(home_.Path());
  SyslogWriter syslog("mosswick", receiver.Path());
  const auto runCycle = [&] {
    ScanningEngineSetup setup = EngineSetup();
    setup.syslog = &syslog;
    setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) {
      engine.Model().store.engineOptions |=
          kEngineOptionServiceLog | kEngineOptionEventFile | kEngineOptionPerNodeFolders;
      engine.Model().store.logLevel = 3;
      engine.Settings().Settings().databaseScript = data;
      engine.Settings().Settings().smtpQueueFolder = data + "mail/";
      for (const char* name : {"pc1", "pc2", "pc3", "pc1", "pc2", "pc3"}) {
        DynamicData device(1);
        std::strcpy(device.name, name);
        device.optionsB |= 1u << 15;
        WriteEngineLog(engine, 3, 0, &device, true, std::string(name) + ";offline");
      }
    };
    return RunCycle(std::move(setup));
  };
  ASSERT_EQ(runCycle(), 0);

  EXPECT_EQ(ReadFile(victim.string()), "kept");
  EXPECT_TRUE(fs::is_empty(outside.Path() / "folder"));
  EXPECT_TRUE(fs::is_fifo(data + "Devices/pc3"));
  const std::string log = ReadFile(LogPath());
  const struct {
    std::string path;
    const char* reason;
  } said[] = {
      {data + "net_events.csv", "symbolic link"},
      {data + "Devices/pc1/Events.csv", "symbolic link"},
      {data + "Devices/pc2", "symbolic link"},
      {data + "Devices/pc3", "named pipe, not a folder"},
      {data + "mail/Success", "symbolic link"},
  };
  for (const auto& s : said) {
    SCOPED_TRACE(s.path);
    const std::size_t at = log.find(s.path + ": ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(s.reason, at), std::string::npos) << log;
  }
  // Once a cycle, however many lines were refused.
  const std::string eventsRefusal = "Cannot write the log file " + data + "net_events.csv";
  EXPECT_EQ(log.find(eventsRefusal), log.rfind(eventsRefusal)) << log;
  EXPECT_TRUE(receiver.Lines().empty());

  // With the engine log itself a link, syslog says it.
  fs::remove(LogPath());
  fs::create_symlink(victim, LogPath());
  ASSERT_EQ(runCycle(), 0);
  EXPECT_EQ(ReadFile(victim.string()), "kept");
  const auto lines = receiver.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines[0], HasSubstr(LogPath()));
  EXPECT_THAT(lines[0], HasSubstr("symbolic link"));
}

TEST_F(EngineLogTest, WithTheEngineLogOffAFatalLineStillStops) {
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.scanDevices = [](ScanningEngine& engine, int64_t) {
    engine.Model().store.engineOptions &= ~kEngineOptionServiceLog;
    WriteEngineLog(engine, 0, -2044, nullptr, false, "STOP: Could not write audit data");
  };
  EXPECT_EQ(RunCycle(std::move(setup)), -2044);
  EXPECT_EQ(Number("Engine_Progress"), -2044);
  EXPECT_THAT(ReadFile(LogPath()), Not(HasSubstr("audit data")));
}

}  // namespace
}  // namespace qv::test
