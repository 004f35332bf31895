#include "console/settings/location_page.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>

#include "common/base/system_paths.h"
#include "common/model/engine_data.h"
#include "common/settings/registry_server.h"
#include "common/settings/service_settings.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/settings/settings_channels.h"
#include "console/tools/service_settings_access.h"
#include "platform/share_paths.h"

namespace qv {
namespace {

// A folder edit with its browse button, its dialog's caption and the notice
// beside it (none for the backup folder).
struct FolderEdit {
  const char* control;
  const char* caption;
  const char* dialog;
  const char* notice;
  const char* what;  // the folder in a refusal
};
constexpr FolderEdit kFolders[] = {
    {"DB_MainDir", "Database store", "Select folder for the database store", "DB_MainDirNotice", "database folder"},
    {"DB_LogDir", "Log files", "Select folder for the log file", "DB_LogDirNotice", "log folder"},
    {"DB_ScriptDir", "Per-device", "Select folder for alternative files", "DB_ScriptDirNotice",
     "per-device folder"},
    {"DB_BackupDir", "Folder", "Select backup folder", nullptr, "backup folder"},
};
constexpr size_t kDatabaseFolder = 0;
constexpr size_t kBackupFolder = 3;

struct BackupBox {
  const char* control;
  bool ServiceSettings::*setting;
};
constexpr BackupBox kBackupBoxes[] = {
    {"DB_EnableBackup", &ServiceSettings::backupEnable},     {"DB_BackupDate", &ServiceSettings::backupToDate},
    {"DB_BackupCompress", &ServiceSettings::backupCompress}, {"DB_BackupSkipLog", &ServiceSettings::backupSkipLog},
    {"DB_TruncateLog", &ServiceSettings::backupTruncateLog},
};

constexpr const char* kRemoteText = "Database location can only be changed on the local server";

std::string BrowseButton(const char* control) { return std::string(control) + "Browse"; }

}  // namespace

LocationPage::LocationPage()
    : SettingsPage(kTag, "_Location and backup", "Database location and database backup settings",
                   SettingsPageKind::kService) {
  for (const FolderEdit& folder : kFolders) {
    // The three engine folders sit in the box "Database files"; the backup
    // folder with the backup switches below the note.
    const std::string box = folder.notice != nullptr ? "Database files" : "";
    if (folder.notice == nullptr) {
      Add(NoteControl("BackupNote", "Backup is highly recommended unless a 3rd party backup solution is used"));
      Add(CheckControl("DB_EnableBackup", "Enable daily backup (Backup will run at first scan after midnight)", false));
    }
    Add({.name = folder.control,
         .caption = folder.caption,
         .kind = SettingsControlKind::kText,
         .value = folder.control,
         .box = box});
    Add({.name = BrowseButton(folder.control), .caption = "...", .kind = SettingsControlKind::kButton, .box = box});
    if (folder.notice != nullptr) {
      Add({.name = folder.notice, .caption = "", .kind = SettingsControlKind::kLabel, .visible = false, .box = box});
    }
  }
  Add(CheckControl("DB_BackupDate",
                   "Backup to 'date' folders (Warning: This will vastly increase disk usage over time) ", false));
  Add(CheckControl("DB_BackupCompress", "Compress backup folder", false));
  Add(CheckControl("DB_BackupSkipLog", "Skip service log file", false));
  Add(CheckControl("DB_TruncateLog", "Truncate service and global event log after backup", false));
  Add({.name = "LastBackup", .caption = "", .kind = SettingsControlKind::kLabel});
}

SettingsPageState LocationPage::State(const ClientSetupData& settings) const {
  if (settings.IsRemoteMount()) return {false, false, true};
  return SettingsPage::State(settings);
}

void LocationPage::DoLoad(SettingsChannels& channels) {
  ClientSetupData& settings = channels.Settings();
  if (settings.IsRemoteMount()) channels.ShowStatus(kRemoteText, true);
  const RegistryServer* server = ServiceSettingsServer(settings);
  const ServiceSettings defaults;
  const ServiceSettings& service = server != nullptr ? server->Settings() : defaults;
  for (const BackupBox& box : kBackupBoxes) SetChecked(box.control, service.*box.setting);
  SetText("DB_MainDir", service.databaseDir);
  SetText("DB_LogDir", SystemTools::LocalPathFromAdminShare(settings.DatabaseLogPath()));
  SetText("DB_ScriptDir", SystemTools::LocalPathFromAdminShare(settings.DatabaseScriptPath()));
  SetText("DB_BackupDir", SystemTools::LocalPathFromAdminShare(settings.BackupDirPath()));
  for (size_t i = 0; i < loaded_.size(); ++i) loaded_[i] = Value(kFolders[i].control);
  const std::string last = service.lastBackupDate.Value() == 0 ? "" : service.lastBackupDate.DateText().value_or("");
  SetText("LastBackup", last.empty() ? "" : "Last backup: " + last);
  Follow();
}

void LocationPage::Follow() {
  const bool backup = Checked("DB_EnableBackup");
  for (const char* control : {"DB_BackupDir", "DB_BackupDirBrowse", "DB_BackupDate", "DB_BackupCompress",
                              "DB_BackupSkipLog", "DB_TruncateLog"}) {
    At(control).enabled = backup;
  }
}

void LocationPage::Changed(const SettingsControl&, SettingsChannels*) { Follow(); }

bool LocationPage::Press(std::string_view button, SettingsChannels& channels) {
  for (const FolderEdit& folder : kFolders) {
    if (button != BrowseButton(folder.control)) continue;
    ConsoleServices* services = channels.Services();
    if (services == nullptr || services->files == nullptr) return true;
    const std::optional<std::string> chosen = services->files->FolderName(folder.dialog, Value(folder.control));
    if (chosen) SetText(folder.control, WithTrailingSeparator(*chosen));
    return true;
  }
  return false;
}

std::string LocationPage::FolderRefusal(size_t folder, SettingsChannels& channels) const {
  const FolderEdit& edit = kFolders[folder];
  const std::string typed = WithTrailingSeparator(Value(edit.control));
  // A folder as it was loaded is the one in use (or, for the backup, the
  // one the engine makes at its first backup): only a new one is checked.
  if (typed == WithTrailingSeparator(loaded_[folder])) return {};
  const std::string quoted = std::string("The ") + edit.what + " '" + typed + "'";
  // The page is enabled only on the database's own server, where the
  // folders are this machine's.
  const std::optional<std::filesystem::path> local = SharePathMap::Local().Resolve(typed);
  if (!local) return quoted + " cannot be reached from this computer";
  // Without its trailing separator, so that a file there reads as a file.
  std::string bare = local->string();
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(bare, error);
  if (!std::filesystem::exists(status)) {
    return quoted + " does not exist" + (error && error != std::errc::no_such_file_or_directory
                                             ? " (" + error.message() + ")"
                                             : std::string());
  }
  if (!std::filesystem::is_directory(status)) return quoted + " is not a folder";
  if (folder != kDatabaseFolder) return {};
  // The engine moves the database into the new folder; it never replaces a
  // database that is there already, so neither does this page ask it to.
  const std::string& mounted = channels.Settings().ModelRef().location.databasePath;
  if (mounted.empty()) return {};
  const std::filesystem::path name = std::filesystem::path(mounted).filename();
  const std::filesystem::path there = std::filesystem::path(bare) / name;
  if (!std::filesystem::exists(std::filesystem::symlink_status(there, error))) return {};
  if (std::filesystem::equivalent(there, mounted, error)) return {};
  return quoted + " already holds a database '" + name.string() +
         "'; the engine does not move a database over another";
}

void LocationPage::DoApply(SettingsChannels& channels) {
  const bool backup = Checked("DB_EnableBackup");
  if (Value("DB_MainDir").empty()) return channels.Refuse("Please select a location for the database");
  if (Value("DB_LogDir").size() < 2) return channels.Refuse("Please select a location for the log files");
  if (Value("DB_ScriptDir").size() < 2) return channels.Refuse("Please select a location per-device files");
  if (backup && Value("DB_BackupDir").empty()) return channels.Refuse("Please select a location for the backup");
  for (size_t i = 0; i < std::size(kFolders); ++i) {
    if (i == kBackupFolder && !backup) continue;
    if (const std::string refusal = FolderRefusal(i, channels); !refusal.empty()) return channels.Refuse(refusal);
  }

  RegistryServer* server = ServiceSettingsServer(channels.Settings());
  if (server != nullptr) {
    ServiceSettings& service = server->Settings();
    for (const BackupBox& box : kBackupBoxes) service.*box.setting = Checked(box.control);
    server->SetDatabaseDir(WithTrailingSeparator(Value("DB_MainDir")));
    service.databaseLog = WithTrailingSeparator(Value("DB_LogDir"));
    service.databaseScript = WithTrailingSeparator(Value("DB_ScriptDir"));
    // An empty folder with the backup off keeps the stored one: "\" would
    // name a root for a later backup.
    if (!Value("DB_BackupDir").empty()) service.backupDir = WithTrailingSeparator(Value("DB_BackupDir"));
    const std::string* current[] = {&server->ReadDatabaseDir(), &server->ReadDatabaseLog(),
                                    &server->ReadDatabaseScript()};
    const std::string* stored[] = {&service.databaseDir, &service.databaseLog, &service.databaseScript};
    for (size_t i = 0; i < 3; ++i) {
      SettingsControl& notice = At(kFolders[i].notice);
      notice.visible = *stored[i] != *current[i];
      notice.value = notice.visible ? "Current directory '" + *current[i] + "'" : "";
    }
  }
  channels.WriteServiceSettings();
}

std::unique_ptr<SettingsPage> MakeLocationPage() { return std::make_unique<LocationPage>(); }

}  // namespace qv
