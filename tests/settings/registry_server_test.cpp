#include "common/settings/registry_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "common/base/time_tag.h"
#include "common/settings/registry_client.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

constexpr const char* kProduct = "\\Software\\KX Software\\Quorvantis Pro";

class RegistryServerTest : public ::testing::Test {
 protected:
  test::TempHome home_;

  static void Put(const std::string& key, const RegistryValues& values) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(key, true)) << registry.LastStatus().message;
    ASSERT_TRUE(registry.WriteValues(values).Ok());
  }
  static RegistryValues Get(const std::string& key) {
    Registry registry;
    EXPECT_TRUE(registry.OpenKey(key, false)) << key;
    return registry.Values();
  }
  static RegistryValues Names(const std::string& name = "net", const std::string& dir = "d:\\data") {
    RegistryValues values;
    values.Set("DatabaseName", RegistryValue::String(name));
    values.Set("DatabaseDir", RegistryValue::String(dir));
    return values;
  }
  static std::string Service() { return std::string(kProduct) + "\\Service"; }
  static std::string Commit() { return std::string(kProduct) + "\\Commit"; }
};

TEST_F(RegistryServerTest, ReadsServiceThenCommitOverIt) {
  RegistryValues service = Names();
  service.Set("SMTP_Server", RegistryValue::String("mail.local"));
  service.Set("SMTP_Port", RegistryValue::Int32(587));
  service.Set("BackupDir", RegistryValue::String("e:\\backup"));
  service.Set("Engine_Log", RegistryValue::String(""));
  Put(Service(), service);
  RegistryValues commit = Names("net", "d:\\moved");
  commit.Set("SMTP_Port", RegistryValue::Int32(2525));
  commit.Set("Engine_Log", RegistryValue::Int32(0));
  Put(Commit(), commit);

  RegistryServer server;
  EXPECT_EQ(server.Run(true), 1);
  EXPECT_EQ(server.RunState(), 1);
  EXPECT_EQ(server.LastResult(), 1);
  const auto& s = server.Settings();
  EXPECT_EQ(s.databaseName, "net");
  EXPECT_EQ(s.databaseDir, "d:\\moved\\");
  EXPECT_EQ(s.smtpServer, "mail.local");  // only in "\Service"
  EXPECT_EQ(s.smtpPort, 2525);            // "\Commit" wins
  // A "\Commit" set without BackupDir leaves the folder "\Service" gave.
  // (Older releases emptied BackupDir before every read, so such a pass
  // ended with an empty folder that the engine then wrote back for good.)
  EXPECT_EQ(s.backupDir, "e:\\backup\\");
  EXPECT_TRUE(s.engineLog);  // taken from "\Service" only, by its presence
  EXPECT_TRUE(server.LastRun().IsSet());

  // Without the commit pass "\Commit" is not read.
  RegistryServer plain;
  EXPECT_EQ(plain.Run(false), 1);
  EXPECT_EQ(plain.Settings().smtpPort, 587);
  EXPECT_FALSE(plain.LastRun().IsSet());

  // The merged set written back keeps the folder.
  ASSERT_EQ(server.Write(0, 5), 1);
  const RegistryValues merged = Get(Service());
  EXPECT_EQ(merged.Find("BackupDir")->text, "e:\\backup\\");
  EXPECT_EQ(merged.Find("DatabaseDir")->text, "d:\\moved\\");
  EXPECT_EQ(merged.Find("SMTP_Port")->number, 2525);
}

TEST_F(RegistryServerTest, ResultCodesOfTheTwoPasses) {
  RegistryServer server;
  // No key at all.
  EXPECT_EQ(server.Run(true), -1);
  EXPECT_NE(server.Log().find("Local server\r\nKey: \\Software\\KX Software\\Quorvantis Pro\\Service\r\n"),
            std::string::npos)
      << server.Log();

  // Names missing: 253, and the commit pass still runs (253 is above 0).
  RegistryValues noNames;
  noNames.Set("SMTP_Port", RegistryValue::Int32(1));
  Put(Service(), noNames);
  EXPECT_EQ(server.Run(true), 253);
  EXPECT_EQ(server.Settings().smtpPort, 25) << server.Log();
  EXPECT_NE(server.Log().find("Registry check failure!\r\nClosing registry connection\r\n"), std::string::npos);

  // With YDB_ID: 2.
  RegistryValues named = Names();
  named.Set("YDB_ID", RegistryValue::String("77"));
  Put(Service(), named);
  EXPECT_EQ(server.Run(true), 2);
  EXPECT_TRUE(server.HasIdentityValue());

  // A "\Commit" of another database is skipped; the result stays.
  RegistryValues foreign = Names();
  foreign.Set("YDB_ID", RegistryValue::String("78"));
  foreign.Set("SMTP_Port", RegistryValue::Int32(9));
  Put(Commit(), foreign);
  server.SetIdentity(77, 0);
  EXPECT_EQ(server.Run(true), 2);
  EXPECT_EQ(server.Settings().smtpPort, 1);  // "\Service"'s, not the foreign 9
  EXPECT_NE(server.Log().find("Registry ID != Database ID. Registry will not be read\r\n"), std::string::npos);

  // A "\Commit" that cannot be read: -101 becomes -201.
  RegistryStore store(home_.Path() / "registry");
  std::optional<RegistryKey> key;
  ASSERT_TRUE(store.OpenKey(Commit(), false, key).Ok());
  std::ofstream(key->Folder() / ".values", std::ios::trunc) << "quorvantis-registry 1\ns SMTP_Port=";
  EXPECT_EQ(server.Run(true), -201);
  EXPECT_NE(server.Log().find("Registry read error: damaged values file"), std::string::npos) << server.Log();
}

TEST_F(RegistryServerTest, IdentityMismatchInServiceResetsEverySetting) {
  RegistryValues service = Names();
  service.Set("YDB_ID", RegistryValue::String("18446744073709551615"));
  service.Set("SMTP_Port", RegistryValue::Int32(587));
  Put(Service(), service);

  RegistryServer server;
  server.Settings().smtpPort = 1;
  server.Settings().databaseName = "kept?";
  EXPECT_EQ(server.Read("", 0, 1, 0), 252);
  EXPECT_EQ(server.Settings().smtpPort, 25);
  EXPECT_EQ(server.Settings().databaseName, "");

  // Mode 1 with a mismatch leaves the settings alone.
  Put(Commit(), service);
  server.Settings().smtpPort = 1;
  EXPECT_EQ(server.Read("", 1, 1, 0), 252);
  EXPECT_EQ(server.Settings().smtpPort, 1);

  // Without an identity there is no comparison and nothing is reset.
  EXPECT_EQ(server.Read("", 0, 0, 0), 2);
  EXPECT_EQ(server.Settings().smtpPort, 587);

  // The same identity reads, as unsigned decimal text of both words.
  EXPECT_EQ(server.Read("", 0, 0xFFFFFFFFu, 0xFFFFFFFFu), 2);
  EXPECT_NE(server.Log().find("Registry ID = Database ID\r\n"), std::string::npos);

  // A matching identity stands in for missing names.
  RegistryValues idOnly;
  idOnly.Set("YDB_ID", RegistryValue::String("5"));
  Registry registry;
  ASSERT_TRUE(registry.DeleteKey(Service()));
  Put(Service(), idOnly);
  RegistryServer other;
  EXPECT_EQ(other.Read("", 0, 5, 0), 2);
  EXPECT_EQ(other.Read("", 0, 0, 0), 253);
}

TEST_F(RegistryServerTest, FixUpsOnRead) {
  struct Case {
    const char* what;
    RegistryValues values;
    std::function<void(const RegistryServer&)> check;
  };
  auto with = [](std::initializer_list<std::pair<const char*, RegistryValue>> extra) {
    RegistryValues values = Names("net", "/srv/quorvantis");
    for (const auto& [name, value] : extra) values.Set(name, value);
    return values;
  };
  const TimeTag stamp = TimeTag::FromRaw(TimeTag::Pack(DateTime(45356.5)));
  std::vector<Case> cases;
  cases.push_back({"NonSyncConn 12", with({{"NonSyncConn", RegistryValue::Int32(12)}}),
                   [](const RegistryServer& s) { EXPECT_EQ(s.Settings().nonSyncConn, 4); }});
  cases.push_back({"NonSyncConn 0", with({{"NonSyncConn", RegistryValue::Int32(0)}}),
                   [](const RegistryServer& s) { EXPECT_EQ(s.Settings().nonSyncConn, 4); }});
  cases.push_back({"NonSyncConn -1", with({{"NonSyncConn", RegistryValue::Int32(-1)}}),
                   [](const RegistryServer& s) { EXPECT_EQ(s.Settings().nonSyncConn, 4); }});
  cases.push_back({"NonSyncConn 8", with({{"NonSyncConn", RegistryValue::Int32(8)}}),
                   [](const RegistryServer& s) { EXPECT_EQ(s.Settings().nonSyncConn, 8); }});
  cases.push_back({"one-character script folder", with({{"DatabaseScript", RegistryValue::String("x")}}),
                   [](const RegistryServer& s) { EXPECT_EQ(s.Settings().databaseScript, "/srv/quorvantis/"); }});
  cases.push_back({"empty log folder", with({{"DatabaseLog", RegistryValue::String("")}}),
                   [](const RegistryServer& s) { EXPECT_EQ(s.Settings().databaseLog, "/srv/quorvantis/"); }});
  cases.push_back({"missing log and script folders", with({}), [](const RegistryServer& s) {
                     EXPECT_EQ(s.Settings().databaseLog, "/srv/quorvantis/");
                     EXPECT_EQ(s.Settings().databaseScript, "/srv/quorvantis/");
                   }});
  cases.push_back({"folders get their separator",
                   with({{"DatabaseLog", RegistryValue::String("d:\\logs")},
                         {"BackupDir", RegistryValue::String("/var/backups/q")},
                         {"SMTP_QueueFolder", RegistryValue::String("/var/spool/q/")}}),
                   [](const RegistryServer& s) {
                     EXPECT_EQ(s.Settings().databaseLog, "d:\\logs\\");
                     EXPECT_EQ(s.Settings().backupDir, "/var/backups/q/");
                     EXPECT_EQ(s.Settings().smtpQueueFolder, "/var/spool/q/");
                     EXPECT_EQ(s.ReadDatabaseLog(), "d:\\logs\\");
                     EXPECT_EQ(s.ReadBackupDir(), "/var/backups/q/");
                   }});
  cases.push_back({"flags take any non-zero",
                   with({{"Backup_ToDate", RegistryValue::Int32(5)}, {"EnableEmail", RegistryValue::Int32(0)}}),
                   [](const RegistryServer& s) {
                     EXPECT_TRUE(s.Settings().backupToDate);
                     EXPECT_FALSE(s.Settings().enableEmail);
                   }});
  cases.push_back({"stamps and date-times",
                   with({{"KXO_SyncDate", RegistryValue::Int32(static_cast<int32_t>(stamp.Raw()))},
                         {"LastBackupDate", RegistryValue::DateTimeDays(45000.25)},
                         {"TimeTag_StartScan", RegistryValue::Int32(static_cast<int32_t>(stamp.Raw()))}}),
                   [](const RegistryServer& s) {
                     EXPECT_EQ(s.Settings().kxoSyncDate.Value(), 45356.5);
                     EXPECT_EQ(s.Settings().lastBackupDate.Value(), 45000.25);
                     EXPECT_EQ(s.StartScan().Raw(), TimeTag::Pack(DateTime(45356.5)));
                     EXPECT_EQ(s.EndScan().Raw(), 0u);
                   }});
  cases.push_back({"engine-only value is not the console's",
                   with({{"Engine_MaxScanTimeMinutes", RegistryValue::Int32(99)}}),
                   [](const RegistryServer& s) { EXPECT_EQ(s.Settings().engineMaxScanTimeMinutes, 45); }});
  cases.push_back({"missing values keep defaults", with({}), [](const RegistryServer& s) {
                     const ServiceSettings defaults;
                     for (const auto& info : ServiceSettingTable()) {
                       if (info.use & kValueRequired) continue;
                       if (info.name == "DatabaseLog" || info.name == "DatabaseScript") continue;
                       EXPECT_EQ(ServiceSettingText(s.Settings(), info), ServiceSettingText(defaults, info))
                           << info.name;
                     }
                   }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Registry registry;
    registry.DeleteKey(Service());
    Put(Service(), c.values);
    RegistryServer server;
    ASSERT_EQ(server.Run(false), 1) << server.Log();
    c.check(server);
  }
}

TEST_F(RegistryServerTest, TheMailQueueFolderDefaultsUnderTheDataFolder) {
  const std::string byDefault = (home_.Path() / "mail").string() + "/";
  struct Case {
    const char* name;
    std::optional<std::string> service;  // SMTP_QueueFolder in "\Service"; nullopt: absent
    std::optional<std::string> commit;   // the same in "\Commit"
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, std::nullopt, byDefault},
      {"explicitly empty: no queue", "", std::nullopt, ""},
      {"a folder of its own", "/var/spool/q", std::nullopt, "/var/spool/q/"},
      {"a commit set without it keeps the service's", "/var/spool/q", std::nullopt, "/var/spool/q/"},
      {"a commit set may turn the queue off", "/var/spool/q", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryStore(home_.Path() / "registry").DeleteKey(kProduct);
    RegistryValues service = Names();
    if (c.service) service.Set("SMTP_QueueFolder", RegistryValue::String(*c.service));
    Put(Service(), service);
    RegistryValues commit = Names();
    if (c.commit) commit.Set("SMTP_QueueFolder", RegistryValue::String(*c.commit));
    Put(Commit(), commit);
    RegistryServer server;
    ASSERT_GT(server.Run(true), 0) << server.Log();
    EXPECT_EQ(server.Settings().smtpQueueFolder, c.expected);
  }
}

TEST_F(RegistryServerTest, AValueOfTheWrongTypeIsAReadError) {
  RegistryValues values = Names();
  values.Set("SMTP_Port", RegistryValue::String("25"));
  Put(Service(), values);
  RegistryServer server;
  EXPECT_EQ(server.Run(false), -101);
  EXPECT_NE(server.Log().find("SMTP_Port"), std::string::npos) << server.Log();
  EXPECT_EQ(server.OpenRegistry(), nullptr);  // the key was closed
}

TEST_F(RegistryServerTest, DefaultsAreThoseOfTheSettingsTables) {
  RegistryServer server;
  const auto& s = server.Settings();
  EXPECT_EQ(s.backupDir, (home_.Path() / "backup").string() + "/");
  EXPECT_EQ(s.smtpQueueFolder, (home_.Path() / "mail").string() + "/");
  EXPECT_EQ(s.prefixDeviceFolders, "Devices\\[%D]\\");
  EXPECT_EQ(s.prefixUserFolders, "Users\\[%W]_[%D]\\");
  EXPECT_EQ(s.smtpFromName, "Quorvantis");
  EXPECT_EQ(s.smtpPort, 25);
  EXPECT_EQ(s.smtpResendMinutes, 90);
  EXPECT_EQ(s.backupDeleteMonth, 3);
  EXPECT_EQ(s.engineTimeOut, 5);
  EXPECT_EQ(s.engineMaxScanTimeMinutes, 45);
  EXPECT_EQ(s.workerTimeSec, 60);
  EXPECT_EQ(s.nonSyncConn, 4);
  EXPECT_EQ(s.ydbKeepAlive, 1);
  EXPECT_TRUE(s.enableEmail && s.smtpSendSingle && s.backupEnable && s.backupEnableCriticalRecovery &&
              s.backupCompress && s.backupKeepFirst && s.kxoEnable && s.kxoAllowSync);
  EXPECT_FALSE(s.backupToDate || s.backupSkipLog || s.backupTruncateLog || s.backupAutodelete || s.engineLog);
  // Mail logins travel only inside STARTTLS; certificates are checked
  // against the system's store.
  EXPECT_TRUE(s.smtpRequireTls);
  EXPECT_TRUE(s.smtpVerifyPeer);
  EXPECT_EQ(s.smtpCaFile, "");
  EXPECT_EQ(s.kxoErrorUrl, "");  // nothing is sent anywhere until configured
  EXPECT_EQ(s.kxoSyncUrl, "");
}

TEST_F(RegistryServerTest, WriteStoresTheWholeSetInTheModesSubkey) {
  RegistryServer server;
  EXPECT_EQ(server.Write(1, 5), 0);  // never read
  EXPECT_FALSE(Registry().KeyExists(Commit()));

  Put(Service(), Names());
  ASSERT_EQ(server.Run(true), 1);
  server.SetIdentity(0x89ABCDEF, 0x01234567);
  server.SetDatabaseName("net.ydb");
  server.SetDatabaseDir("\\\\srv\\D$\\Data\\");
  server.Settings().databaseLog = "\\\\SRV\\E$\\Logs";
  server.Settings().backupDir = "/var/backups/q";
  server.Settings().prefixUserFolders = "Users\\[%D]";
  server.Settings().smtpHeartbeatDay = 17;
  server.Settings().backupAutodelete = true;
  server.Settings().kxoSyncDate = DateTime(45356.5);
  server.SetStartScan(TimeTag::FromRaw(1234567));
  const auto before = TimeTag::Pack(DateTime::Now());
  ASSERT_EQ(server.Write(1, 7), 1) << server.Log();

  const RegistryValues commit = Get(Commit());
  const auto text = [&](const char* name) { return commit.Find(name) ? commit.Find(name)->text : "<none>"; };
  const auto number = [&](const char* name) { return commit.Find(name) ? commit.Find(name)->number : -999; };
  EXPECT_EQ(text("DatabaseName"), "net");
  EXPECT_EQ(text("DatabaseDir"), "d:\\data\\");
  EXPECT_EQ(text("DatabaseLog"), "e:\\logs\\");
  EXPECT_EQ(text("BackupDir"), "/var/backups/q/");
  EXPECT_EQ(text("Prefix_UserFolders"), "Users\\[%D]\\");
  EXPECT_EQ(text("YDB_ID"), std::to_string(0x0123456789ABCDEFull));
  EXPECT_EQ(number("Backup_Autodelete"), 1);
  EXPECT_EQ(number("Backup_ToDate"), 0);
  EXPECT_EQ(number("KXO_SyncDate"), static_cast<int32_t>(TimeTag::Pack(DateTime(45356.5))));
  EXPECT_EQ(number("TimeTag_StartScan"), 1234567);
  EXPECT_GE(static_cast<uint32_t>(number("TimeTag_EndScan")), before);
  EXPECT_EQ(server.EndScan().Raw(), static_cast<uint32_t>(number("TimeTag_EndScan")));
  // What a mode-1 write never writes.
  for (const char* absent : {"Engine_Sleep", "SMTP_HeartbeatDay", "Engine_Log", "ClientBuild", "KXO_ErrorURL",
                             "KXO_SyncURL", "LastBackupDate", "Engine_MaxScanTimeMinutes"}) {
    EXPECT_EQ(commit.Find(absent), nullptr) << absent;
  }
  for (const auto& info : ServiceSettingTable()) {
    if ((info.use & kValueWritten) && !(info.use & kValueWriteMode0)) {
      EXPECT_NE(commit.Find(info.name), nullptr) << info.name;
    }
  }
  EXPECT_EQ(server.Log().find("Server:"), std::string::npos);

  // Mode 0 adds Engine_Sleep and SMTP_HeartbeatDay.
  ASSERT_EQ(server.Write(0, 7), 1);
  const RegistryValues service = Get(Service());
  ASSERT_NE(service.Find("Engine_Sleep"), nullptr);
  EXPECT_EQ(service.Find("Engine_Sleep")->number, 7);
  ASSERT_NE(service.Find("SMTP_HeartbeatDay"), nullptr);
  EXPECT_EQ(service.Find("SMTP_HeartbeatDay")->number, 17);

  // Without a database name nothing is written.
  server.SetDatabaseName("");
  EXPECT_EQ(server.Write(1, 7), -998);
}

TEST_F(RegistryServerTest, WhatIsWrittenReadsBackTheSame) {
  Put(Service(), Names());
  RegistryServer writer;
  ASSERT_EQ(writer.Run(false), 1);
  auto& s = writer.Settings();
  s.databaseLog = "/var/log/q/";
  s.databaseScript = "/srv/q/scripts/";
  s.smtpServer = "mail.example";
  s.smtpPort = 465;
  s.smtpLogin = 12;
  s.smtpSender = "q@example";
  s.smtpNoticeRetr = "a@example, b@example";
  s.smtpResendMinutes = 30;
  s.smtpSendSingle = false;
  s.smtpRequireTls = false;
  s.smtpVerifyPeer = false;
  s.smtpCaFile = "/etc/quorvantis/mail-ca.pem";
  s.currencySymbol = "\xE2\x82\xAC";
  s.backupDeleteMonth = 6;
  s.workerTimeSec = 120;
  s.kxoAllowSync = false;
  s.kxoSyncDate = DateTime(45356.5);
  ASSERT_EQ(writer.Write(0, 5), 1);

  RegistryServer reader;
  ASSERT_EQ(reader.Run(false), 1);
  for (const auto& info : ServiceSettingTable()) {
    if (!(info.use & kValueWritten)) continue;
    EXPECT_EQ(ServiceSettingText(reader.Settings(), info), ServiceSettingText(writer.Settings(), info)) << info.name;
  }
}

TEST_F(RegistryServerTest, WriteGoesToTheObjectsServer) {
  test::TempFolder remote;
  std::ofstream(home_.Path() / "registry-machines.conf") << "srv01 " << remote.Path().string() << "\n";
  // The database's server holds the settings; this machine has none. (Older
  // releases wrote "\Commit" on the local machine and reported success for
  // settings the engine on the server never read.)
  {
    Registry registry;
    ASSERT_TRUE(registry.Connect("srv01"));
    ASSERT_TRUE(registry.OpenKey(Service(), true));
    ASSERT_TRUE(registry.WriteValues(Names()).Ok());
  }
  RegistryServer server;
  server.SetServer("srv01");
  ASSERT_EQ(server.Run(true), 1);
  EXPECT_NE(server.Log().find("Server: srv01\r\n"), std::string::npos);
  server.Settings().smtpPort = 2525;
  ASSERT_EQ(server.Write(1, 5), 1) << server.Log();
  EXPECT_FALSE(Registry().KeyExists(Commit()));
  Registry onServer;
  ASSERT_TRUE(onServer.Connect("srv01"));
  ASSERT_TRUE(onServer.OpenKey(Commit(), false));
  int32_t port = 0;
  EXPECT_TRUE(onServer.ReadInteger("SMTP_Port", port).Ok());
  EXPECT_EQ(port, 2525);

  // An unreachable server is an error, never a success.
  std::ofstream(home_.Path() / "registry-machines.conf", std::ios::trunc) << "# none\n";
  EXPECT_EQ(server.Write(1, 5), -2);
  EXPECT_NE(server.Log().find("Registry not reachable"), std::string::npos);
  RegistryServer unreachable;
  unreachable.SetServer("srv02");
  EXPECT_EQ(unreachable.Run(true), -2);
  EXPECT_EQ(unreachable.Settings().backupDir, (home_.Path() / "backup").string() + "/");
}

TEST_F(RegistryServerTest, AFailedCommitWriteKeepsThePendingChanges) {
  Put(Service(), Names());
  // Changes another console saved that the engine has not merged yet.
  RegistryValues pending = Names();
  pending.Set("SMTP_Port", RegistryValue::Int32(2525));
  pending.Set("SMTP_Server", RegistryValue::String("mail.corp.local"));
  Put(Commit(), pending);
  const RegistryValues before = Get(Commit());

  RegistryServer server;
  ASSERT_EQ(server.Run(true), 1) << server.Log();
  server.Settings().smtpPort = 587;
  {
    // The disk fills up: the new values file cannot be written whole.
    test::FileSizeLimit full(64);
    EXPECT_EQ(server.Write(1, 5), -3);
  }
  EXPECT_NE(server.Log().find("Registry write error: "), std::string::npos) << server.Log();
  ASSERT_TRUE(Registry().KeyExists(Commit()));
  EXPECT_EQ(Get(Commit()).Entries(), before.Entries());
  EXPECT_EQ(Get(Service()).Entries(), Names().Entries());

  // The next write goes over the same set.
  EXPECT_EQ(server.Write(1, 5), 1);
  const RegistryValues after = Get(Commit());
  EXPECT_EQ(after.Find("SMTP_Port")->number, 587);
  EXPECT_EQ(after.Find("SMTP_Server")->text, "mail.corp.local");
}

TEST_F(RegistryServerTest, WriteChangesStoresOnlyWhatChangedSinceTheReadOrTheLastWrite) {
  RegistryValues service = Names();
  service.Set("SMTP_Port", RegistryValue::Int32(587));
  service.Set("SMTP_Server", RegistryValue::String("mail.local"));
  Put(Service(), service);
  RegistryServer server;
  EXPECT_EQ(server.WriteChanges(), 0) << "never read";
  server.SetIdentity(77, 0);
  ASSERT_EQ(server.Run(true), 1) << server.Log();

  EXPECT_EQ(server.WriteChanges(), 1);
  EXPECT_FALSE(Registry().KeyExists(Commit())) << "nothing changed, nothing written";
  server.Settings().smtpPort = 2525;
  server.Settings().smtpServer = "other";
  server.Settings().smtpServer = "mail.local";  // and back
  EXPECT_EQ(server.WriteChanges(), 1);
  const RegistryValues written = Get(Commit());
  EXPECT_EQ(written.Size(), 2u);
  EXPECT_EQ(written.Find("SMTP_Port")->number, 2525);
  EXPECT_EQ(written.Find("YDB_ID")->text, "77") << "the database the change is meant for";

  // Another console then changes the same value and another one: a later
  // write of this console that does not change them again leaves both.
  RegistryValues later;
  later.Set("SMTP_Port", RegistryValue::Int32(465));
  later.Set("BackupDeleteMonth", RegistryValue::Int32(9));
  Put(Commit(), later);
  server.Settings().workerTimeSec = 120;
  {
    // The disk fills up: nothing is written, and the change waits for the
    // next write.
    test::FileSizeLimit full(64);
    EXPECT_EQ(server.WriteChanges(), -3);
  }
  EXPECT_EQ(Get(Commit()).Find("WorkerTimeSec"), nullptr);
  EXPECT_EQ(server.WriteChanges(), 1);
  const RegistryValues merged = Get(Commit());
  EXPECT_EQ(merged.Find("SMTP_Port")->number, 465);
  EXPECT_EQ(merged.Find("BackupDeleteMonth")->number, 9);
  EXPECT_EQ(merged.Find("WorkerTimeSec")->number, 120);
  EXPECT_EQ(merged.Size(), 4u);
}

TEST_F(RegistryServerTest, AFailedCommitWriteLeavesADamagedSetForRepair) {
  // A values file that cannot be read is never overwritten, and no longer
  // removed either: its damage is reported and kept for whoever repairs it.
  Put(Service(), Names());
  Put(Commit(), Names());
  RegistryServer server;
  ASSERT_EQ(server.Run(false), 1);
  RegistryStore store(home_.Path() / "registry");
  std::optional<RegistryKey> key;
  ASSERT_TRUE(store.OpenKey(Commit(), false, key).Ok());
  std::ofstream(key->Folder() / ".values", std::ios::trunc) << "damaged";
  EXPECT_EQ(server.Write(1, 5), -3);
  EXPECT_TRUE(store.KeyExists(Commit()));
  EXPECT_EQ(test::ReadFile(key->Folder() / ".values"), "damaged");
}

TEST_F(RegistryServerTest, FindsAKeyOnlyUnderTheWow64PathAndStaysThere) {
  const std::string wowService = "\\Software\\Wow6432Node\\KX Software\\Quorvantis Pro\\Service";
  RegistryValues values = Names();
  values.Set("SMTP_Port", RegistryValue::Int32(26));
  Put(wowService, values);

  RegistryServer server;
  ASSERT_EQ(server.Run(false), 1) << server.Log();
  EXPECT_TRUE(server.Uses64BitPath());
  EXPECT_EQ(server.KeyPath(), "\\Software\\wow6432node\\KX Software\\Quorvantis Pro\\Service");
  EXPECT_EQ(server.Settings().smtpPort, 26);

  // Later opens for the same server go straight to that path, even when the
  // first path exists by now; a mode-1 write creates "\Commit" there too.
  RegistryValues other = Names();
  other.Set("SMTP_Port", RegistryValue::Int32(99));
  Put(Service(), other);
  ASSERT_EQ(server.Run(false), 1);
  EXPECT_EQ(server.Settings().smtpPort, 26);
  ASSERT_EQ(server.Write(1, 5), 1);
  EXPECT_TRUE(Registry().KeyExists("\\Software\\Wow6432Node\\KX Software\\Quorvantis Pro\\Commit"));
  EXPECT_FALSE(Registry().KeyExists(Commit()));

  // Another server clears the flag.
  test::TempFolder remote;
  std::ofstream(home_.Path() / "registry-machines.conf") << "srv01 " << remote.Path().string() << "\n";
  server.SetServer("srv01");
  EXPECT_EQ(server.Run(false), -1);
  EXPECT_FALSE(server.Uses64BitPath());
}

TEST_F(RegistryServerTest, DotAndEmptyServerAreTheLocalMachine) {
  Put(Service(), Names());
  for (const char* name : {"", "."}) {
    RegistryServer server;
    server.SetServer(name);
    EXPECT_EQ(server.Run(false), 1);
    EXPECT_EQ(server.Log().rfind("Local server\r\n", 0), 0u) << server.Log();
    EXPECT_NE(server.Log().find("Registry connection closed\r\n"), std::string::npos);
  }
}

TEST_F(RegistryServerTest, EngineStatusText) {
  struct Case {
    std::optional<int32_t> step;
    std::optional<int32_t> progress;
    std::optional<std::string> message;
    const char* text;
  };
  const Case cases[] = {
      {-1, -2035, "x", "Error: -1E2035. x"},
      {3, 50, "", "Scanning"},
      {2, 600, "", ""},
      {2, 600, "m", ". m"},
      {2, 499, "", "Preprocessing"},
      {1, 10, "Mounting", "Processing data. Mounting"},
      {9, 800, "", ""},
      {0, 0, "done", ""},
      {0, 5, "", "Error: 0E-5"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
      {3, 10, std::nullopt, "Scanning. 0"},  // a missing message reads as "0"
  };
  for (const auto& c : cases) {
    Registry registry;
    registry.DeleteKey(Service());
    RegistryValues values;
    if (c.step) values.Set("Engine_Step", RegistryValue::Int32(*c.step));
    if (c.progress) values.Set("Engine_Progress", RegistryValue::Int32(*c.progress));
    if (c.message) values.Set("Engine_Message", RegistryValue::String(*c.message));
    values.Set("Engine_Time", RegistryValue::DateTimeDays(45000.5));
    Put(Service(), values);
    RegistryServer server;
    EXPECT_EQ(server.EngineStatusText(), c.text);
    EXPECT_EQ(server.EngineTime().Value(), 45000.5);
  }
}

TEST_F(RegistryServerTest, StatusIsReadAtMostOnceInTenSeconds) {
  auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
  RegistryValues values;
  values.Set("Engine_Step", RegistryValue::Int32(3));
  values.Set("Engine_Progress", RegistryValue::Int32(1));
  values.Set("Engine_Message", RegistryValue::String(""));
  values.Set("YDB_ID", RegistryValue::String("42"));
  Put(Service(), values);

  RegistryServer server;
  server.SetStatusClock([&] { return now; });
  EXPECT_EQ(server.EngineStatusText(), "Scanning");
  values.Set("Engine_Step", RegistryValue::Int32(1));
  Put(Service(), values);
  now += std::chrono::milliseconds(10999);
  EXPECT_EQ(server.EngineStatusText(), "Scanning");
  now += std::chrono::milliseconds(1);
  EXPECT_EQ(server.EngineStatusText(), "Processing data");
  EXPECT_EQ(server.ReadEngineStatus(), "42");
  EXPECT_NE(server.StatusReadTime().Value(), 0.0);
}

TEST_F(RegistryServerTest, ClientKeepsTheProductKeyOpen) {
  RegistryClient client;
  EXPECT_EQ(client.Run(false), -1);
  EXPECT_EQ(client.Run(true), 1);
  EXPECT_EQ(client.KeyPath(), kProduct);
  ASSERT_NE(client.OpenRegistry(), nullptr);
  ASSERT_TRUE(client.OpenRegistry()->WriteString("WindowPlacement", "800x600").Ok());
  EXPECT_EQ(client.Close(), 0);
  EXPECT_EQ(client.OpenRegistry(), nullptr);
  EXPECT_EQ(Get(kProduct).Find("windowplacement")->text, "800x600");

  RegistryServer server;
  EXPECT_EQ(server.OpenServiceKey(true), 1);
  ASSERT_NE(server.OpenRegistry(), nullptr);
  EXPECT_TRUE(server.OpenRegistry()->WriteInteger("ClientBuild", 1234).Ok());
  EXPECT_EQ(server.Close(), 0);
  EXPECT_EQ(Get(Service()).Find("ClientBuild")->number, 1234);
}

}  // namespace
}  // namespace qv
