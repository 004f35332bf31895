#include "engine/core/engine_registry_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

class EngineRegistryServerTest : public EngineTest {
 protected:
  static RegistryValues Names(const std::string& dir = "/srv/db/") {
    RegistryValues values;
    values.Set("DatabaseName", RegistryValue::String("net"));
    values.Set("DatabaseDir", RegistryValue::String(dir));
    return values;
  }
};

TEST_F(EngineRegistryServerTest, NonSyncConnIsCorrected) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 4}, {9, 4}, {-1, 4}, {8, 8}, {1, 1}};
  for (const auto& [stored, read] : cases) {
    RegistryValues values = Names();
    values.Set("NonSyncConn", RegistryValue::Int32(stored));
    Put(kServiceKey, values);
    EngineRegistryServer server;
    EXPECT_EQ(server.Run(false), 1);
    EXPECT_EQ(server.Settings().nonSyncConn, read) << stored;
  }
}

TEST_F(EngineRegistryServerTest, ReadsTheEngineValuesAndFallsBackForShortFolders) {
  RegistryValues values = Names();
  values.Set("DatabaseLog", RegistryValue::String("x"));
  values.Set("DatabaseScript", RegistryValue::String("/srv/script"));
  values.Set("Backup_Enable", RegistryValue::Int32(0));
  values.Set("Engine_MaxScanTimeMinutes", RegistryValue::Int32(12));
  Put(kServiceKey, values);
  EngineRegistryServer server;
  EXPECT_EQ(server.Run(false), 1);
  const ServiceSettings& s = server.Settings();
  EXPECT_EQ(s.databaseLog, "/srv/db/");
  EXPECT_EQ(s.databaseScript, "/srv/script/");
  EXPECT_FALSE(s.backupEnable);
  EXPECT_EQ(s.engineMaxScanTimeMinutes, 12);  // the engine's read takes it
}

TEST_F(EngineRegistryServerTest, AnswersOfTheRead) {
  EngineRegistryServer server;
  // No names: -3 (the console's read answers 253).
  PutOne(kServiceKey, "DatabaseName", RegistryValue::String("net"));
  EXPECT_EQ(server.Run(false), -3);
  EXPECT_THAT(server.Log(), HasSubstr("Registry check failure!"));

  RegistryValues values = Names();
  values.Set("YDB_ID", RegistryValue::String("1234"));
  values.Set("SMTP_Server", RegistryValue::String("mail.local"));
  Put(kServiceKey, values);
  server.SetIdentity(1234, 0);
  EXPECT_EQ(server.Run(true), 2);  // present and equal
  EXPECT_EQ(server.Settings().smtpServer, "mail.local");

  // Mismatch: -4 (the console's 252), the defaults, no "\Commit" pass.
  PutOne(kCommitKey, "SMTP_Server", RegistryValue::String("other"));
  server.SetIdentity(99, 0);
  EXPECT_EQ(server.Run(true), -4);
  EXPECT_EQ(server.Settings().databaseName, "");
  EXPECT_EQ(server.Settings().smtpServer, "");
  EXPECT_THAT(server.Log(), HasSubstr("Registry ID != Database ID. Registry will not be read"));
}

TEST_F(EngineRegistryServerTest, AMissingBackupDirKeepsTheSetting) {
  RegistryValues values = Names();
  values.Set("BackupDir", RegistryValue::String("/srv/backup"));
  Put(kServiceKey, values);
  Put(kCommitKey, Names());
  EngineRegistryServer server;
  EXPECT_EQ(server.Run(true), 1);
  EXPECT_EQ(server.Settings().backupDir, "/srv/backup/");
}

// A console's "\Commit" carries only the settings it changed: the merge takes
// those and keeps every other setting "\Service" gave, the names and the
// scan stamps among them; a value present in "\Commit" still wins.
TEST_F(EngineRegistryServerTest, TheCommitPassKeepsEveryValueTheCommitDoesNotHold) {
  RegistryValues service = Names("/srv/db/");
  service.Set("YDB_ID", RegistryValue::String("1234"));
  service.Set("SMTP_Server", RegistryValue::String("mail.local"));
  service.Set("SMTP_Port", RegistryValue::Int32(587));
  service.Set("WorkerTimeSec", RegistryValue::Int32(90));
  service.Set("BackupDir", RegistryValue::String("/srv/backup"));
  service.Set("TimeTag_StartScan", RegistryValue::Int32(4242));
  service.Set("TimeTag_EndScan", RegistryValue::Int32(4343));

  struct Case {
    const char* what;
    RegistryValues commit;
    const char* folder;  // the database folder the merge ends with
  };
  RegistryValues withIdentity;
  withIdentity.Set("YDB_ID", RegistryValue::String("1234"));
  withIdentity.Set("SMTP_Port", RegistryValue::Int32(2525));
  RegistryValues bare;
  bare.Set("SMTP_Port", RegistryValue::Int32(2525));
  RegistryValues named = Names("/srv/db/");
  named.Set("SMTP_Port", RegistryValue::Int32(2525));
  RegistryValues moved;
  moved.Set("DatabaseDir", RegistryValue::String("/srv/moved"));
  moved.Set("SMTP_Port", RegistryValue::Int32(2525));
  const Case cases[] = {{"the changed value beside the identity", withIdentity, "/srv/db/"},
                        {"the changed value alone", bare, "/srv/db/"},
                        {"the names without the stamps", named, "/srv/db/"},
                        {"a moved folder without the name", moved, "/srv/moved/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry().DeleteKey(kCommitKey);
    Put(kServiceKey, service);
    Put(kCommitKey, c.commit);
    EngineRegistryServer engine;
    engine.SetIdentity(1234, 0);
    ASSERT_EQ(engine.Run(true), 2) << engine.Log();
    const ServiceSettings& s = engine.Settings();
    EXPECT_EQ(s.smtpPort, 2525) << engine.Log();
    EXPECT_EQ(s.databaseName, "net");
    EXPECT_EQ(s.databaseDir, c.folder);
    EXPECT_EQ(s.smtpServer, "mail.local");
    EXPECT_EQ(s.workerTimeSec, 90);
    EXPECT_EQ(s.backupDir, "/srv/backup/");
    EXPECT_EQ(engine.StartScan().Raw(), 4242u);
    EXPECT_EQ(engine.EndScan().Raw(), 4343u);

    // The cycle's write-back stores the merge, and the merged request goes.
    ASSERT_EQ(engine.WriteEngineSettings(0, 5), 1);
    EXPECT_EQ(engine.ClearAppliedCommit(), 1);
    EXPECT_EQ(Number("SMTP_Port"), 2525);
    EXPECT_EQ(Text("SMTP_Server"), "mail.local");
    EXPECT_EQ(Number("WorkerTimeSec"), 90);
    EXPECT_EQ(Text("DatabaseName"), "net");
    EXPECT_TRUE(Get(kCommitKey).Empty());
  }
}

TEST_F(EngineRegistryServerTest, WritesTheSettingsAndTheStatus) {
  Put(kServiceKey, Names());
  EngineRegistryServer server;
  EXPECT_EQ(server.WriteEngineSettings(0, 7), 0);  // never read
  ASSERT_EQ(server.Run(false), 1);
  server.Settings().lastBackupDate = DateTime(46000.25);
  server.SetIdentity(5, 1);
  EXPECT_EQ(server.WriteEngineSettings(0, 7), 1);
  EXPECT_EQ(Number("Engine_Sleep"), 7);
  EXPECT_EQ(Text("YDB_ID"), std::to_string((uint64_t{1} << 32) | 5));
  ASSERT_TRUE(GetValue(kServiceKey, "LastBackupDate").has_value());
  EXPECT_DOUBLE_EQ(GetValue(kServiceKey, "LastBackupDate")->dateTime, 46000.25);

  server.Settings().databaseName.clear();
  EXPECT_EQ(server.WriteEngineSettings(0, 7), -998);

  server.Settings().databaseName = "net.ydb";
  server.Settings().databaseLog = "/srv/log/";
  EXPECT_EQ(server.WriteFolderSettings(), 1);
  const RegistryValues commit = Get(kCommitKey);
  EXPECT_EQ(commit.Size(), 5u);
  EXPECT_EQ(Text("DatabaseName", kCommitKey), "net");
  EXPECT_EQ(Text("DatabaseLog", kCommitKey), "/srv/log/");

  server.SetStartScan(TimeTag::FromRaw(4242));
  EXPECT_EQ(server.SetEngineStatus(9, 800), 1);
  EXPECT_EQ(server.SetEngineMessage("Saving"), 1);
  EXPECT_EQ(Number("Engine_Step"), 9);
  EXPECT_EQ(Number("Engine_Progress"), 800);
  EXPECT_EQ(Number("TimeTag_StartScan"), 4242);
  EXPECT_GT(GetValue(kServiceKey, "Engine_Time")->dateTime, 46000.0);
  EXPECT_EQ(Text("Engine_Message"), "Saving");
}

TEST_F(EngineRegistryServerTest, TheWriteBackStoresWhatTheCycleChangedAndKeepsWhatOthersStoredSince) {
  RegistryValues values = Names();
  values.Set("SMTP_Server", RegistryValue::String("mail.local"));
  values.Set("SMTP_Port", RegistryValue::Int32(25));
  values.Set("WorkerTimeSec", RegistryValue::Int32(120));
  Put(kServiceKey, values);
  RegistryValues commit = Names();
  commit.Set("SMTP_Port", RegistryValue::Int32(2525));  // a console's change, merged by the read
  Put(kCommitKey, commit);
  EngineRegistryServer server;
  ASSERT_EQ(server.Run(true), 1);

  // While the cycle runs, an administrator stores two values in "\Service".
  PutOne(kServiceKey, "SMTP_Server", RegistryValue::String("relay.local"));
  PutOne(kServiceKey, "WorkerTimeSec", RegistryValue::Int32(300));
  server.Settings().lastBackupDate = DateTime(46000.25);
  server.Settings().workerTimeSec = 180;  // the cycle's own change of one of them
  ASSERT_EQ(server.WriteEngineSettings(0, 7), 1);
  EXPECT_EQ(Text("SMTP_Server"), "relay.local") << "not put back to what the cycle read";
  EXPECT_EQ(Number("WorkerTimeSec"), 180) << "the cycle changed it: its value is stored";
  EXPECT_EQ(Number("SMTP_Port"), 2525);
  EXPECT_EQ(Number("Engine_Sleep"), 7);
  EXPECT_DOUBLE_EQ(GetValue(kServiceKey, "LastBackupDate")->dateTime, 46000.25);

  // A second write-back (the heartbeat's) compares with what the first left.
  PutOne(kServiceKey, "SMTP_Port", RegistryValue::Int32(587));
  PutOne(kServiceKey, "WorkerTimeSec", RegistryValue::Int32(400));
  server.Settings().smtpHeartbeatDay = 46001;
  ASSERT_EQ(server.WriteEngineSettings(0, 7), 1);
  EXPECT_EQ(Number("SMTP_Port"), 587);
  EXPECT_EQ(Number("WorkerTimeSec"), 400);
  EXPECT_EQ(Text("SMTP_Server"), "relay.local");

  // After a read that failed (another database's identity), the whole set
  // is written, renewing the key.
  PutOne(kServiceKey, "YDB_ID", RegistryValue::String("77"));
  server.SetIdentity(78, 0);
  ASSERT_EQ(server.Run(false), -4);
  server.Settings() = ServiceSettings{};
  server.Settings().databaseName = "net";
  server.Settings().databaseDir = "/srv/db/";
  server.Settings().smtpServer = "mail.local";
  ASSERT_EQ(server.WriteEngineSettings(0, 7), 1);
  EXPECT_EQ(Text("SMTP_Server"), "mail.local");
  EXPECT_EQ(Text("YDB_ID"), "78");
}

TEST_F(EngineRegistryServerTest, StatusWritesFailWhenTheStoreCannotBeReached) {
  EngineRegistryServer server;
  server.SetLocalRegistryRoot(home_.Path() / "missing" / "file");
  {
    std::filesystem::create_directories(home_.Path() / "missing");
    std::ofstream(home_.Path() / "missing" / "file") << "not a folder";
  }
  EXPECT_EQ(server.SetEngineStatus(1, 10), -2);
  EXPECT_EQ(server.SetEngineMessage("x"), -1);
}

TEST_F(EngineRegistryServerTest, TheExportReadsBackEveryKeyAndValue) {
  RegistryValues values = Names("C:\\data\\");
  values.Set("Quote", RegistryValue::String("say \"hi\""));
  values.Set("Lines", RegistryValue::String("a\r\nb"));
  values.Set("Port", RegistryValue::Int32(-2));
  values.Set("Big", RegistryValue::Int64(0x0102030405060708));
  values.Set("Blob", RegistryValue::Binary({0x00, 0xFF}));
  values.Set("When", RegistryValue::DateTimeDays(1.5));
  Put(kServiceKey, values);
  PutOne(kCommitKey, "SMTP_Port", RegistryValue::Int32(2525));
  const std::filesystem::path folder = home_.Path() / "backup";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / kRegistryExport64FileName) << "old";

  EngineRegistryServer server;
  EXPECT_EQ(server.ExportRegistryBackup(folder.string() + "/"), 1);
  EXPECT_FALSE(std::filesystem::exists(folder / kRegistryExport64FileName));
  const std::string text = ReadFile((folder / kRegistryExportFileName).string());
  const std::string expected =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KX Software]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KX Software\\Quorvantis Pro]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KX Software\\Quorvantis Pro\\Commit]\r\n"
      "\"SMTP_Port\"=dword:000009dd\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KX Software\\Quorvantis Pro\\Service]\r\n"
      "\"DatabaseName\"=\"net\"\r\n"
      "\"DatabaseDir\"=\"C:\\\\data\\\\\"\r\n"
      "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
      "\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"
      "\"Port\"=dword:fffffffe\r\n"
      "\"Big\"=hex(b):08,07,06,05,04,03,02,01\r\n"
      "\"Blob\"=hex:00,ff\r\n"
      "\"When\"=hex:00,00,00,00,00,00,f8,3f\r\n\r\n";
  EXPECT_EQ(text, expected);

  // A folder that cannot take the file: -1.
  EXPECT_EQ(server.ExportRegistryBackup((home_.Path() / "none" / "").string()), -1);
}

}  // namespace
}  // namespace qv::test
