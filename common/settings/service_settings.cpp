#include "common/settings/service_settings.h"

#include <locale>
#include <stdexcept>

#include "common/base/text_tools.h"
#include "platform/data_folder.h"

namespace qv {
namespace {

using S = ServiceSettings;
using T = ServiceValueType;

constexpr unsigned kRW = kValueConsoleRead | kValueEngineRead | kValueWritten;
constexpr unsigned kRO = kValueConsoleRead | kValueEngineRead;

const ServiceSettingInfo kTable[] = {
    // Database and folders.
    {"DatabaseName", T::kText, &S::databaseName, kValueRequired | kRW},
    {"DatabaseDir", T::kFolder, &S::databaseDir, kValueRequired | kRW | kValueLocalFolder},
    {"DatabaseLog", T::kFolder, &S::databaseLog, kRW | kValueLocalFolder},
    {"DatabaseScript", T::kFolder, &S::databaseScript, kRW | kValueLocalFolder},
    {"BackupDir", T::kFolder, &S::backupDir, kRW | kValueLocalFolder},
    {"Prefix_DeviceFolders", T::kTemplate, &S::prefixDeviceFolders, kRW},
    {"Prefix_UserFolders", T::kTemplate, &S::prefixUserFolders, kRW},
    {"CurrencySymbol", T::kText, &S::currencySymbol, kRW},
    {"ClientBuild", T::kInteger, &S::clientBuild, kRO},
    // Mail.
    {"EnableEmail", T::kFlag, &S::enableEmail, kRW},
    {"SMTP_Server", T::kText, &S::smtpServer, kRW},
    {"SMTP_Port", T::kInteger, &S::smtpPort, kRW},
    {"SMTP_Login", T::kInteger, &S::smtpLogin, kRW},
    {"SMTP_Sender", T::kText, &S::smtpSender, kRW},
    {"SMTP_FromName", T::kText, &S::smtpFromName, kRW},
    {"SMTP_QueueFolder", T::kFolder, &S::smtpQueueFolder, kRW},
    {"SMTP_ResendMinutes", T::kInteger, &S::smtpResendMinutes, kRW},
    {"SMTP_SendSingle", T::kFlag, &S::smtpSendSingle, kRW},
    {"SMTP_NoticeRetr", T::kText, &S::smtpNoticeRetr, kRW},
    {"SMTP_HeartbeatTarget", T::kText, &S::smtpHeartbeatTarget, kRW},
    {"SMTP_HeartbeatHrs", T::kInteger, &S::smtpHeartbeatHrs, kRW},
    {"SMTP_HeartbeatDay", T::kInteger, &S::smtpHeartbeatDay, kRW | kValueWriteMode0},
    {"SMTP_RequireTLS", T::kFlag, &S::smtpRequireTls, kRW},
    {"SMTP_VerifyPeer", T::kFlag, &S::smtpVerifyPeer, kRW},
    {"SMTP_CAFile", T::kText, &S::smtpCaFile, kRW},
    // Backup.
    {"Backup_Enable", T::kFlag, &S::backupEnable, kRW},
    {"Backup_EnableCriticalRecovery", T::kFlag, &S::backupEnableCriticalRecovery, kRW},
    {"Backup_Compress", T::kFlag, &S::backupCompress, kRW},
    {"Backup_ToDate", T::kFlag, &S::backupToDate, kRW},
    {"Backup_SkipLog", T::kFlag, &S::backupSkipLog, kRW},
    {"Backup_TruncateLog", T::kFlag, &S::backupTruncateLog, kRW},
    {"Backup_Autodelete", T::kFlag, &S::backupAutodelete, kRW},
    {"Backup_KeepFirst", T::kFlag, &S::backupKeepFirst, kRW},
    {"BackupDeleteMonth", T::kInteger, &S::backupDeleteMonth, kRW},
    {"LastBackupDate", T::kDateTime, &S::lastBackupDate, kRO},
    // Engine.
    {"Engine_TimeOut", T::kInteger, &S::engineTimeOut, kRW},
    {"Engine_MaxScanTimeMinutes", T::kInteger, &S::engineMaxScanTimeMinutes, kValueEngineRead},
    {"WorkerTimeSec", T::kInteger, &S::workerTimeSec, kRW},
    {"NonSyncConn", T::kInteger, &S::nonSyncConn, kRW},
    {"YDB_KeepAlive", T::kInteger, &S::ydbKeepAlive, kRW},
    {"Engine_Log", T::kPresence, &S::engineLog, kRO | kValueReadMode0},
    {"WarningEventSize", T::kInteger, &S::warningEventSize, kRW},
    {"WarningLogSize", T::kInteger, &S::warningLogSize, kRW},
    // Online service.
    {"KXO_Enable", T::kFlag, &S::kxoEnable, kRW},
    {"KXO_AllowSync", T::kFlag, &S::kxoAllowSync, kRW},
    {"KXO_SyncDate", T::kStamp, &S::kxoSyncDate, kRW},
    {"KXO_ErrorURL", T::kText, &S::kxoErrorUrl, kRO},
    {"KXO_SyncURL", T::kText, &S::kxoSyncUrl, kRO},
};

}  // namespace

void ServiceSettings::SetDefaults() {
  databaseName.clear();
  databaseDir.clear();
  databaseLog.clear();
  databaseScript.clear();
  backupDir = DefaultBackupFolder();
  prefixDeviceFolders = "Devices\\[%D]\\";
  prefixUserFolders = "Users\\[%W]_[%D]\\";
  currencySymbol = SystemCurrencySymbol();
  clientBuild = 0;
  enableEmail = true;
  smtpServer.clear();
  smtpPort = 25;
  smtpLogin = 0;
  smtpSender.clear();
  smtpFromName = "Quorvantis";
  smtpQueueFolder = DefaultMailQueueFolder();
  smtpResendMinutes = 90;
  smtpSendSingle = true;
  smtpNoticeRetr.clear();
  smtpHeartbeatTarget.clear();
  smtpHeartbeatHrs = 0;
  smtpHeartbeatDay = 0;
  smtpRequireTls = true;
  smtpVerifyPeer = true;
  smtpCaFile.clear();
  backupEnable = true;
  backupEnableCriticalRecovery = true;
  backupCompress = true;
  backupToDate = false;
  backupSkipLog = false;
  backupTruncateLog = false;
  backupAutodelete = false;
  backupKeepFirst = true;
  backupDeleteMonth = 3;
  lastBackupDate = DateTime();
  engineTimeOut = 5;
  engineMaxScanTimeMinutes = 45;
  workerTimeSec = 60;
  nonSyncConn = 4;
  ydbKeepAlive = 1;
  engineLog = false;
  warningEventSize = 0;
  warningLogSize = 0;
  kxoEnable = true;
  kxoAllowSync = true;
  kxoSyncDate = DateTime();
  // The online service's addresses come from settings; none by default, so
  // nothing is sent anywhere until an administrator sets them.
  kxoErrorUrl.clear();
  kxoSyncUrl.clear();
}

std::string DefaultBackupFolder() { return WithTrailingSeparator((DataFolder() / "backup").string()); }

std::string DefaultMailQueueFolder() { return WithTrailingSeparator((DataFolder() / "mail").string()); }

std::string SystemCurrencySymbol() {
  static const std::string symbol = [] {
    try {
      const std::locale system("");
      return std::use_facet<std::moneypunct<char>>(system).curr_symbol();
    } catch (const std::exception&) {
      return std::string();  // an unknown locale setting: no symbol
    }
  }();
  return symbol;
}

std::string WithTrailingSeparator(std::string_view folder) {
  if (folder.empty()) return {};
  const char separator = folder.front() == '/' ? '/' : '\\';
  std::string out(folder);
  if (out.back() != separator) out += separator;
  return out;
}

std::span<const ServiceSettingInfo> ServiceSettingTable() { return kTable; }

const ServiceSettingInfo* FindServiceSetting(std::string_view name) {
  for (const auto& info : kTable) {
    if (TextTools::EqualsIgnoringCaseAscii(info.name, name)) return &info;
  }
  return nullptr;
}

std::string ServiceSettingText(const ServiceSettings& settings, const ServiceSettingInfo& info) {
  return std::visit(
      [&](auto field) -> std::string {
        const auto& value = settings.*field;
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<V, bool>) {
          return value ? "1" : "0";
        } else if constexpr (std::is_same_v<V, int32_t>) {
          return std::to_string(value);
        } else {
          if (value.Value() == 0.0) return std::string();
          return value.SecondsText().value_or(std::to_string(value.Value()));
        }
      },
      info.field);
}

void KeepUnchangedSettings(ServiceSettings& now, const ServiceSettings& read, const ServiceSettings& before) {
  for (const auto& info : kTable) {
    std::visit(
        [&](auto field) {
          if (now.*field == read.*field) now.*field = before.*field;
        },
        info.field);
  }
}

}  // namespace qv
