// The service settings of one installation (folders, mail, backup, engine
// time-outs, the online service's switches) with their defaults, and the
// table of the registry values that hold them: each value's name, its type,
// the field it fills and which reads and writes take it. RegistryServer reads
// and writes the settings through this table; listings print it.
//
// Folder settings keep a trailing separator: "\" for Windows-form folders,
// "/" for Linux folders (a folder that begins with "/"). The backup folder's
// default is "backup/" under the data folder (the program's folder is
// read-only on Linux), and the mail queue's "mail/" there; a stored empty
// queue folder still means no queue.
//
// ServiceSettings is a plain value used by one thread at a time; the table
// and the functions are safe to use from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/date_time.h"

namespace qv {

struct ServiceSettings {
  // Database and folders.
  std::string databaseName;
  std::string databaseDir;
  std::string databaseLog;
  std::string databaseScript;
  std::string backupDir;
  std::string prefixDeviceFolders;
  std::string prefixUserFolders;
  std::string currencySymbol;
  int32_t clientBuild = 0;
  // Mail.
  bool enableEmail = true;
  std::string smtpServer;
  int32_t smtpPort = 25;
  int32_t smtpLogin = 0;
  std::string smtpSender;
  std::string smtpFromName;
  std::string smtpQueueFolder;
  int32_t smtpResendMinutes = 90;
  bool smtpSendSingle = true;
  std::string smtpNoticeRetr;
  std::string smtpHeartbeatTarget;
  int32_t smtpHeartbeatHrs = 0;
  int32_t smtpHeartbeatDay = 0;
  // Mail transport security: with a login, the login travels only inside
  // STARTTLS; the server's certificate is checked against the system's store
  // or the CA file when one is set.
  bool smtpRequireTls = true;
  bool smtpVerifyPeer = true;
  std::string smtpCaFile;
  // Backup.
  bool backupEnable = true;
  bool backupEnableCriticalRecovery = true;
  bool backupCompress = true;
  bool backupToDate = false;
  bool backupSkipLog = false;
  bool backupTruncateLog = false;
  bool backupAutodelete = false;
  bool backupKeepFirst = true;
  int32_t backupDeleteMonth = 3;
  DateTime lastBackupDate;
  // Engine.
  int32_t engineTimeOut = 5;
  int32_t engineMaxScanTimeMinutes = 45;
  int32_t workerTimeSec = 60;
  int32_t nonSyncConn = 4;
  int32_t ydbKeepAlive = 1;
  bool engineLog = false;
  int32_t warningEventSize = 0;
  int32_t warningLogSize = 0;
  // Online service.
  bool kxoEnable = true;
  bool kxoAllowSync = true;
  DateTime kxoSyncDate;
  std::string kxoErrorUrl;
  std::string kxoSyncUrl;

  // Constructed with every default.
  ServiceSettings() { SetDefaults(); }
  // Every setting back to its default.
  void SetDefaults();
};

// "<data folder>/backup/".
std::string DefaultBackupFolder();
// "<data folder>/mail/".
std::string DefaultMailQueueFolder();
// The currency symbol of the system's locale (empty in the C locale).
std::string SystemCurrencySymbol();

// The folder with its trailing separator ("/" for a Linux folder, else "\");
// an empty text stays empty.
std::string WithTrailingSeparator(std::string_view folder);

enum class ServiceValueType {
  kText,      // string value
  kFolder,    // string value read with a trailing separator
  kTemplate,  // string value written with a trailing separator
  kInteger,   // 32-bit value
  kFlag,      // 32-bit value, any non-zero reads as set, written 0 or 1
  kDateTime,  // date-time value
  kStamp,     // 32-bit raw TimeTag, a date-time in memory
  kPresence,  // set when the value exists, whatever it holds
};

// Which reads and writes take a value.
enum ServiceValueUse : unsigned {
  kValueRequired = 1u << 0,      // DatabaseName and DatabaseDir: checked before the rest
  kValueConsoleRead = 1u << 1,   // read by RegistryServer::Read
  kValueEngineRead = 1u << 2,    // read by the engine's own read
  kValueReadMode0 = 1u << 3,     // read only from "\Service"
  kValueWritten = 1u << 4,       // written by RegistryServer::Write
  kValueWriteMode0 = 1u << 5,    // written only to "\Service"
  kValueLocalFolder = 1u << 6,   // written as the drive path of an administrative share
};

using ServiceSettingField = std::variant<std::string ServiceSettings::*, int32_t ServiceSettings::*,
                                         bool ServiceSettings::*, DateTime ServiceSettings::*>;

struct ServiceSettingInfo {
  std::string_view name;
  ServiceValueType type;
  ServiceSettingField field;
  unsigned use;
};

// Every service setting, in the order of the settings tables.
std::span<const ServiceSettingInfo> ServiceSettingTable();
// nullptr for a name that is no service setting (compared ignoring ASCII case).
const ServiceSettingInfo* FindServiceSetting(std::string_view name);

// The value of a setting as text: texts as they are, integers in decimal,
// flags 0 or 1, date-times "yyyy-mm-dd hh:nn:ss" (empty for 0).
std::string ServiceSettingText(const ServiceSettings& settings, const ServiceSettingInfo& info);

// Setting by setting, `now` takes the value of `before` wherever it still
// holds the value of `read`: a window that stores a setting as it read it
// did not change it, so the value that setting held before the window
// stored (another console's change, read since) stays.
void KeepUnchangedSettings(ServiceSettings& now, const ServiceSettings& read, const ServiceSettings& before);

}  // namespace qv
