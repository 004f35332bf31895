#include "console/setup/setup_commit.h"

#include <algorithm>
#include <system_error>

#include "common/base/audit_code_texts.h"
#include "common/base/system_paths.h"
#include "common/connectors/service_information.h"
#include "common/connectors/xml_reader.h"
#include "common/model/engine_data.h"
#include "common/records/device_list.h"
#include "common/records/port_mappings.h"
#include "common/settings/file_connection_control.h"
#include "common/settings/model_location.h"
#include "common/settings/registry_server.h"
#include "console/editors/monitor_file.h"
#include "console/framework/client_setup_data.h"
#include "console/setup/setup_wizard_rules.h"
#include "console/tools/change_refusals.h"
#include "console/tools/service_settings_access.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace qv {
namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Creates a folder with its parents (each one the group's, mode 2770); the
// reason when that fails.
std::string CreateFolder(const std::string& folder) {
  if (const Status made = PosixFileSystem()->CreateFolders(folder); !made) return made.Reason();
  return {};
}

std::string SystemKeyPath() {
  return std::string(kRegistrySoftwarePath) + std::string(kRegistryCompanyKey) + "\\" +
         std::string(kRegistryProductKey);
}

// Connection settings of the console ("\Interface") survive a repair.
constexpr std::string_view kKeptSubkey = "Interface";

std::optional<ServiceStatus> QueryOrNone(ServiceManager* services, const char* name) {
  return services != nullptr ? services->Query(name) : std::nullopt;
}

}  // namespace

std::string SetupServiceStatusLine(ServiceManager& services) {
  // The line the console shows for the polled services, from what the
  // manager says now: the engine between its cycles is "Idle", and the
  // control service's state decides whether anything is amiss.
  const auto facts = [&services](const char* name) {
    ServiceLineFacts line;
    if (const std::optional<ServiceStatus> status = services.Query(name)) {
      line.state = ServiceStateCode(ServiceRunStateText(status->state));
      if (status->startMode) line.startMode = ServiceStartModeCode(ServiceStartModeText(*status->startMode));
    }
    return line;
  };
  return ServiceStatusLineOf(facts(kControlServiceName), facts(kEngineServiceName), true);
}

SetupCommit::SetupCommit(SetupChoices choices, SetupCommitSeams seams)
    : choices_(std::move(choices)), seams_(std::move(seams)) {
  if (choices_.logFolder.empty()) choices_.logFolder = choices_.storeFolder;
}

std::string SetupCommit::CompletionText() {
  return "The installation is now complete.\r\nQuorvantis Server Monitoring Service will now begin with the initial "
         "scan. After the scan completes, it's possible to mount the database.";
}

std::string SetupCommit::StoreFolder() const { return WithSlash(choices_.storeFolder); }
std::string SetupCommit::DatabasePath() const { return SetupDatabasePath(choices_); }

bool SetupCommit::DatabaseMounted() const {
  ClientSetupData& client = *seams_.client;
  return client.IsMounted() && SameFilePath(client.Mount().Status().path, DatabasePath());
}

Clock& SetupCommit::TheClock() const { return seams_.clock != nullptr ? *seams_.clock : SystemClock(); }

void SetupCommit::Fail(std::string line) {
  failed_ = true;
  Line(std::move(line));
}

bool SetupCommit::BothInstalled() const {
  return QueryOrNone(seams_.services, kControlServiceName) && QueryOrNone(seams_.services, kEngineServiceName);
}

bool SetupCommit::Step() {
  switch (stage_) {
    case Stage::kBegin: Begin(); break;
    case Stage::kRemoveServices: RemoveServices(); break;
    case Stage::kRemoveTry: RemoveTry(); break;
    case Stage::kRemoveRegistry: RemoveRegistry(); break;
    case Stage::kClient: ClientSettings(); break;
    case Stage::kMount: Mount(); break;
    case Stage::kMountWait: MountWait(); break;
    case Stage::kServiceSettings: ServiceSettings(); break;
    case Stage::kFiles: Files(); break;
    case Stage::kServiceKey: ServiceKey(); break;
    case Stage::kInstall: Install(); break;
    case Stage::kStartControl: StartControl(); break;
    case Stage::kFirstWait:
      TheClock().SleepFor(std::chrono::seconds(1));
      stage_ = Stage::kSecondWait;
      break;
    case Stage::kSecondWait:
      TheClock().SleepFor(std::chrono::seconds(1));
      stage_ = Stage::kStatus;
      break;
    case Stage::kStatus: Status(); break;
    case Stage::kEnd: End(); break;
    case Stage::kDone: return false;
  }
  return stage_ != Stage::kDone;
}

void SetupCommit::Run() {
  while (Step()) {
  }
}

void SetupCommit::Begin() {
  if (!choices_.apply) {
    Line("Setup skipped");
    stage_ = Stage::kDone;
    return;
  }
  // Checked before anything is written: a name that leaves the store would
  // put the database, its commit file and the service's settings elsewhere.
  if (const std::string refused = DatabaseNameRefusal(choices_.databaseName); !refused.empty()) {
    Fail("Error: " + refused);
    stage_ = Stage::kEnd;
    return;
  }
  if (!choices_.repair) {
    stage_ = Stage::kClient;
    return;
  }
  Line("Repair");
  stage_ = choices_.choice == 0 && choices_.installationPresent && !choices_.keepServices ? Stage::kRemoveServices
                                                                                          : Stage::kRemoveRegistry;
}

void SetupCommit::RemoveServices() {
  Line("Removing service");
  if (seams_.services == nullptr) {
    Fail("Error: Service could not be removed (the service manager cannot be reached)");
    stage_ = Stage::kEnd;
    return;
  }
  const std::optional<ServiceStatus> control = seams_.services->Query(kControlServiceName);
  if (control && control->state == ServiceRunState::kRunning) {
    seams_.services->Stop(kControlServiceName);
    seams_.services->Stop(kEngineServiceName);
  }
  stage_ = Stage::kRemoveTry;
}

void SetupCommit::RemoveTry() {
  if (BothInstalled() && removalTries_ < kRemovalTries) {
    ++removalTries_;
    seams_.services->Remove(kControlServiceName);
    seams_.services->Remove(kEngineServiceName);
    TheClock().SleepFor(std::chrono::seconds(1));
    return;
  }
  if (BothInstalled()) {
    Fail("Error: Service could not be removed. Please check that the service is not running, and run the Setup "
         "Wizard again");
    stage_ = Stage::kEnd;
    return;
  }
  Line("Service uninstalled");
  stage_ = Stage::kRemoveRegistry;
}

void SetupCommit::RemoveRegistry() {
  Registry registry;
  const std::string key = SystemKeyPath();
  if (!registry.OpenKey(key, true)) {
    Fail("Could not remove registry settings (" + registry.LastStatus().message + ")");
    stage_ = Stage::kEnd;
    return;
  }
  Line("Removing registry settings");
  // The key goes whole (one step, not a write per value); the console's
  // connection settings are put back after.
  const std::string kept = key + "\\" + std::string(kKeptSubkey);
  std::optional<RegistryValues> connection;
  if (registry.OpenKey(kept, false)) connection = registry.Values();
  registry.CloseKey();
  std::string reason;
  if (!registry.DeleteKey(key)) {
    reason = registry.LastStatus().message;
  } else if (connection && (!registry.OpenKey(kept, true) || !registry.WriteValues(*connection).Ok())) {
    reason = "the connection settings could not be kept: " + registry.LastStatus().message;
  }
  registry.CloseKey();
  if (!reason.empty()) {
    Fail("Could not remove registry settings (" + reason + ")");
    stage_ = Stage::kEnd;
    return;
  }
  Line("Registry settings removed");
  stage_ = Stage::kClient;
}

void SetupCommit::ClientSettings() {
  ClientSetupData& client = *seams_.client;
  EngineData& model = client.ModelRef();
  const std::string name = seams_.machineName.substr(0, sizeof(model.store.hostName) - 1);
  std::fill(std::begin(model.store.hostName), std::end(model.store.hostName), '\0');
  std::copy(name.begin(), name.end(), model.store.hostName);

  Line("Creating settings for the client");
  client.defaultDatabase = choices_.defaultDatabase;
  client.detectServer = choices_.detectServer;
  client.autoMount = choices_.autoMount;
  client.enableSetupWizard = false;
  Line("Saving settings for the client");
  if (const uint8_t saved = client.SaveSettings(true); saved != ClientSetupData::kDone) {
    Fail(std::string("Error: Could not save the settings for the client (") +
         (saved == ClientSetupData::kKeyNotOpened ? "the registry key could not be opened" : "a value failed") + ")");
    stage_ = Stage::kEnd;
    return;
  }
  Line("Client setup complete");
  if (choices_.choice != 0) {
    stage_ = Stage::kEnd;
    return;
  }
  Line("Creating settings for the service");
  stage_ = DatabaseToMount() ? Stage::kMount : Stage::kServiceSettings;
}

bool SetupCommit::DatabaseToMount() {
  std::error_code error;
  if (!std::filesystem::is_regular_file(DatabasePath(), error)) return false;
  ClientSetupData& client = *seams_.client;
  return !client.IsMounted() || !SameFilePath(client.Mount().Status().path, DatabasePath());
}

void SetupCommit::Mount() {
  Line("Mounting " + DatabasePath());
  ++mountRequests_;
  seams_.client->MountDatabase(DatabasePath());
  stage_ = Stage::kMountWait;
}

void SetupCommit::MountWait() {
  ClientSetupData& client = *seams_.client;
  client.Poll(false);
  if (client.Mount().IsMountPending()) {
    TheClock().SleepFor(std::chrono::milliseconds(10));
    return;
  }
  if (!DatabaseToMount()) {
    Line("Database mounted");
    stage_ = Stage::kServiceSettings;
    return;
  }
  // A mount the console had asked before took the front: ask once more.
  if (mountRequests_ < 2) {
    ++mountRequests_;
    client.MountDatabase(DatabasePath());
    return;
  }
  const std::string state = client.Mount().StateText(", ");
  Fail("Error: Could not mount the database " + DatabasePath() + (state.empty() ? "" : " (" + state + ")"));
  stage_ = Stage::kEnd;
}

void SetupCommit::ServiceSettings() {
  EngineData& model = seams_.client->ModelRef();
  FileConnectionControl connection;
  connection.SetLocation(DatabasePath(), seams_.machineName);
  model.location = ModelLocationFrom(connection);

  const std::string logFolder = WithSlash(choices_.logFolder);
  for (const std::string& folder : {logFolder, StoreFolder()}) {
    if (const std::string reason = CreateFolder(folder); !reason.empty()) {
      Fail("Error: Could not create the folder " + folder + " (" + reason + ")");
      stage_ = Stage::kEnd;
      return;
    }
  }
  if (RegistryServer* server = ServiceSettingsServer(*seams_.client)) {
    server->Settings().databaseLog = logFolder;
    server->SetDatabaseName(choices_.databaseName);
    server->SetDatabaseDir(StoreFolder());
  }

  // The console may commit to the database it sets up: a new database's
  // write-access list names this computer (in the model only; the engine's
  // settings reach the database through the commits).
  std::error_code error;
  if (!std::filesystem::exists(DatabasePath(), error)) {
    PortMappings& access = model.EnsurePortTable(kPortMapWriteAccess);
    access.Add({static_cast<uint32_t>(access.Count() + 1), std::string(model.store.hostName), false, false}, false);
  }

  Line("Loading port names");
  XMLReader(*seams_.client).UpdatePortNames("quorvantis", false);
  if (const PortMappings* ports = model.PortTable(kPortMapTcpPorts); ports == nullptr || ports->Count() == 0) {
    Line(kNoPortListLine);
  }
  Line("Loading port names. done");
  stage_ = Stage::kFiles;
}

void SetupCommit::Files() {
  // The shipped device list goes beside the database as every file there
  // does: group-shared whatever the umask, opened below the store without
  // following a link, and never over a list that is there.
  const std::string deviceList = seams_.programFolder + "default_QV.xml";
  const std::filesystem::path target = std::filesystem::path(StoreFolder()) / "default_QV.xml";
  if (const auto bytes = ReadWholeFile(*PosixFileSystem(), deviceList, kMaxDeviceListFileSize)) {
    AtomicFileOptions publish;
    publish.beneath = StoreFolder();
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (PublishFileNoReplace(target, text, nullptr, publish) == AtomicFileStatus::kOk) {
      Line("Default device list file inserted");
    }
  }
  Line("Injecting monitor templates");
  const std::filesystem::path templates = std::filesystem::path(seams_.programFolder) / "Templates";
  EngineData& model = seams_.client->ModelRef();
  const int inserted = seams_.templates ? seams_.templates(model, templates)
                                        : InstallMonitorTemplates(model, templates.string());
  Line(std::to_string(inserted) + " monitors inserted");
  // Each template is sent as it is inserted: one the engine never gets is
  // no monitor of the database.
  if (inserted > 0 && model.LastCommitResult() < 0) {
    Fail("Error: The monitors were not sent to the engine (" +
         TakeCommitRefusalText(*seams_.client, model.LastCommitResult()) + ")");
    stage_ = Stage::kEnd;
    return;
  }
  stage_ = Stage::kServiceKey;
}

void SetupCommit::ServiceKey() {
  RegistryServer key;
  if (key.OpenServiceKey(true) != 1 || key.OpenRegistry() == nullptr) {
    Fail("Error: Could not open/create registry location for the service");
    stage_ = Stage::kEnd;
    return;
  }
  Registry& registry = *key.OpenRegistry();
  RegistryValues values;
  values.Set("DatabaseName", RegistryValue::String(choices_.databaseName));
  values.Set("DatabaseDir", RegistryValue::String(StoreFolder()));
  values.Set("DatabaseLog", RegistryValue::String(WithSlash(choices_.logFolder)));
  values.Set("ClientBuild", RegistryValue::Int32(kClientBuild));
  if (const RegistryStatus written = registry.WriteValues(values); !written.Ok()) {
    key.Close();
    Fail("Error: Could not write the service settings (" + written.message + ")");
    stage_ = Stage::kEnd;
    return;
  }

  std::string reason;
  if (seams_.pages != nullptr &&
      !seams_.pages->ApplySetupPages({choices_.scanSleep, choices_.perDeviceLog, choices_.checkHosts,
                                      choices_.preferIPv6},
                                     reason)) {
    key.Close();
    Fail("Error: Could not apply the engine settings (" + reason + ")");
    stage_ = Stage::kEnd;
    return;
  }
  if (RegistryServer* server = ServiceSettingsServer(*seams_.client)) {
    // Only the settings this run changed against what the console read (the
    // database's folders and name), as a settings page writes them: another
    // console's change still waiting in "\Commit" stays, and so does the
    // engine's scan time. Nothing is written while the settings were never
    // read (a new database); below 0 the write failed.
    if (const int written = server->WriteChanges(); written < 0) {
      key.Close();
      Fail("Error: Could not write the service settings to \\Commit (" + std::to_string(written) + ")");
      stage_ = Stage::kEnd;
      return;
    }
  }
  RegistryValues backup;
  backup.Set("BackupDir",
             RegistryValue::String(WithSlash(SystemTools::LocalPathFromAdminShare(choices_.backupFolder))));
  backup.Set("Backup_Compress", RegistryValue::Int32(choices_.backupCompress ? 1 : 0));
  backup.Set("Backup_Enable", RegistryValue::Int32(choices_.backupEnable ? 1 : 0));
  const RegistryStatus written = registry.WriteValues(backup);
  key.Close();
  if (!written.Ok()) {
    Fail("Error: Could not write the backup settings (" + written.message + ")");
    stage_ = Stage::kEnd;
    return;
  }
  Line("Service settings created");
  stage_ = choices_.keepServices ? Stage::kEnd : Stage::kInstall;
}

void SetupCommit::Install() {
  Line("Installing service");
  const SetupLogLine log = [this](const std::string& line) { Line(line); };
  installed_ = InstallServices(SetupService::kEngine, choices_.runAs, seams_.services, seams_.programFolder,
                               seams_.grant, log) &&
               InstallServices(SetupService::kControl, choices_.runAs, seams_.services, seams_.programFolder,
                               seams_.grant, log);
  if (!installed_) {
    failed_ = true;
    stage_ = Stage::kEnd;
    return;
  }
  stage_ = choices_.startService ? Stage::kStartControl : Stage::kEnd;
}

void SetupCommit::StartControl() {
  Line("...Starting Service");
  const ServiceOutcome started = seams_.services->Start(kControlServiceName);
  if (started != ServiceOutcome::kSuccess && started != ServiceOutcome::kAlreadyRunning) {
    Fail("Error: The control service could not be started: " +
         ServiceOutcomeText(started, seams_.services->LastReason()) + " (" +
         std::to_string(static_cast<int>(started)) + ")");
  }
  stage_ = Stage::kFirstWait;
}

void SetupCommit::Status() {
  message_ = SetupServiceStatusLine(*seams_.services);
  Line("Service status: " + message_);
  const std::optional<ServiceStatus> control = seams_.services->Query(kControlServiceName);
  if (control && control->state == ServiceRunState::kRunning) {
    complete_ = true;
    message_ = CompletionText();
    const std::string text = CompletionText();
    const size_t split = text.find("\r\n");
    Line(text.substr(0, split));
    Line(text.substr(split + 2));
    seams_.client->autoSync = true;
  } else if (!failed_) {
    Fail("Error: The control service is not running");
  }
  stage_ = Stage::kEnd;
}

void SetupCommit::End() {
  Line("");
  Line(failed_ ? "Setup incomplete" : "Setup complete");
  stage_ = Stage::kDone;
}

}  // namespace qv
