#include "engine/core/scanning_engine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/settings/model_location.h"
#include "common/settings/smtp_transport_settings.h"
#include "engine/core/engine_commit_files.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/engine_log.h"
#include "engine/core/engine_settings_source.h"
#include "engine/worker/local_server_info.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr const char* kProductName = "Quorvantis";
constexpr const char* kHelpAddress = "https://quorvantis.invalid/help/initial-scan";
constexpr uint32_t kCarriedOverFlag = 1u << 31;
constexpr uint32_t kEventFlagBit2 = 1u << 2;
constexpr int kMaxEventRereads = 4;

std::string Lower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

// "yyyy-mm-dd hh:nn:ss"; empty for a value without a calendar form.
std::string FullDateTimeText(DateTime value) { return value.SecondsText().value_or(""); }

void CopyName(char* field, size_t fieldSize, const std::string& text) {
  std::memset(field, 0, fieldSize);
  std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
}

uint64_t IdentityOf(const YDB_DataBaseEngine& database) {
  uint64_t identity = 0;
  const double stored = database.Header().databaseIdentity;
  std::memcpy(&identity, &stored, sizeof identity);
  return identity;
}

std::string UpgradeReasonText(uint32_t reason) {
  static const char* const kTexts[] = {
      "Database conversion from Pelmorik to Quorvantis",
      "YDB revision 3.1 compliance is now required.",
      "Update: YDB revision 3.2 compliance is now required.",
      "Update: YDB revision 3.3 compliance is now required.",
      "Update: YDB revision 3.4 compliance is now required.",
      "Update: YDB revision 3.5 compliance is now required.",
      "Update: YDB revision 3.6 compliance is now required.",
      "Update: YDB revision 3.7 compliance is now required.",
      "Update: YDB revision 3.7 or higher compliance is now required.",
  };
  if (reason >= 1 && reason <= 9) return kTexts[reason - 1];
  return "The database were upgraded (reason unknown)";
}

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

ScanningEngine::ScanningEngine(ScanningEngineSetup setup)
    : logFiles_(std::make_unique<EngineLogFiles>(setup.logFileSystem)),
      messenger_(setup.messenger != nullptr ? setup.messenger : &DefaultUserMessenger()),
      stages_(std::move(setup.stages)),
      syslog_(setup.syslog),
      statusObserver_(std::move(setup.statusObserver)) {
  // 1-2: counters are zero; fatal lines do not end the process yet.
  fatalSuppression_ = true;
  InstallEngineRegistrySettings();
  model_ = std::make_unique<EngineData>();
  if (dynamic_cast<EngineSettingsSource*>(&model_->RegistrySettings()) == nullptr) {
    model_->SetRegistrySettings(std::make_unique<EngineSettingsSource>("."));
  }
  database_ = setup.databaseFileSystem ? std::make_unique<YDB_DataBaseEngine>(setup.databaseFileSystem)
                                       : std::make_unique<YDB_DataBaseEngine>();
  // 3: the service settings, no commit pass, no identity.
  settingsResult_ = model_->LoadEngineSettings("", false, 0, 0);
  if (settingsResult_ < 0 && setup.settingsRequired) {
    // No log folder and no status key can be trusted yet: the reason goes
    // with the stop to the host, which logs it.
    const std::string& failure = Settings().ReadFailure();
    throw EngineFatalStop{kExitSettingsUnreadable, false,
                          "the service settings cannot be read" + (failure.empty() ? "" : ": " + failure)};
  }
  initialScan_ = settingsResult_ == 1;
  if (setup.statusRoot) Settings().SetLocalRegistryRoot(*setup.statusRoot);
  // 4: this machine.
  const auto probe = setup.serverProbe ? setup.serverProbe : ReadLocalServerInfo;
  if (probe(localMachine_) < 0) throw EngineFatalStop{kExitServerProbeFailed, false};
  // 5-6.
  engineVersionCode_ = static_cast<uint16_t>(localMachine_.osVersion * 16 + 15);
  model_->store.hostServerCode = engineVersionCode_;
  localMachineName_ = Lower(localMachine_.deviceName);
  localComputerName_ = Lower(localMachine_.computerName);
  // 7: the mail sender of the cycle.
  const ServiceSettings& settings = Settings().Settings();
  // Stored logins are resolved for mail use only.
  mailSender_ = std::make_unique<SMTP_Sender>(
      settings.smtpServer, settings.smtpPort, settings.smtpFromName, [this](int id) -> std::optional<MailLogin> {
        std::u16string password;
        std::u16string user;
        if (model_->ResolveSecurityObject(id, 30, true, false, false, &password, &user, nullptr) <= 0) {
          return std::nullopt;
        }
        return MailLogin{Utf16ToUtf8(user), Utf16ToUtf8(password)};
      });
  mailSender_->SetTransportSettings(SmtpTransportSettingsFrom(settings));
  mailSender_->SetQueueFolder(settings.smtpQueueFolder);
  // 8: the database location.
  location_.SetLocation(
      setup.databasePath.empty() ? settings.databaseDir + settings.databaseName + ".ydb" : setup.databasePath,
      localMachineName_);
  model_->location = ModelLocationFrom(location_);
}

ScanningEngine::~ScanningEngine() {
  try {
    if (database_ && database_->IsOpen()) database_->Close(true);
  } catch (...) {
    // Nothing may escape the end of a cycle.
  }
}

EngineRegistryServer& ScanningEngine::Settings() {
  return static_cast<EngineSettingsSource&>(model_->RegistrySettings()).Server();
}

void ScanningEngine::Status(int step, int progress) {
  if (logFiles_->Pending()) {
    if (const qv::Status flushed = logFiles_->Flush(); !flushed && NoteLogOpenFailure() && syslog_ != nullptr) {
      syslog_->Write(SyslogSeverity::kWarning, "Cannot flush the log files: " + flushed.Text());
    }
  }
  if (Settings().SetEngineStatus(step, progress) < 0) {
    // A status that cannot be written freezes what the consoles see: said
    // once a cycle, with what the store refused.
    SayRefusal(*this, "Cannot write the engine status to the registry key", Settings().KeyPath(),
               Settings().LastWriteError());
  }
  if (statusObserver_) statusObserver_(step, progress);
}

void ScanningEngine::Message(const std::string& text) { Settings().SetEngineMessage(text); }

Result<ReachedFolder> ScanningEngine::LogFolder() {
  const std::string folder = EngineLogFolder(*this);
  auto reached = folders_.Reach(folder, false);
  if (!reached && IsRefusal(reached.GetStatus())) SayRefusal(*this, "Cannot use the log folder", folder, reached.GetStatus().Text());
  return reached;
}

Result<ReachedFolder> ScanningEngine::ScriptFolder(bool create) {
  const std::string& folder = Settings().Settings().databaseScript;
  auto reached = folders_.Reach(folder, create);
  if (!reached && IsRefusal(reached.GetStatus())) {
    SayRefusal(*this, "Cannot use the statistics folder", folder, reached.GetStatus().Text());
  }
  return reached;
}

void ScanningEngine::Log(int level, int32_t code, const std::string& text) {
  WriteEngineLog(*this, level, code, nullptr, false, text);
}

int ScanningEngine::CountEmptyPairingBlocks(const Pairings* chain) {
  int count = 0;
  for (const Pairings* block = chain; block != nullptr; block = block->Next()) {
    if (block->IsEmpty()) ++count;
  }
  return count;
}

int32_t ScanningEngine::LoadLastScanEvents(uint64_t size) {
  const EngineDataStore& store = model_->store;
  uint64_t want = size;
  for (int attempt = 0; attempt < kMaxEventRereads; ++attempt) {
    std::vector<uint8_t> buffer(want);
    const int32_t read = database_->ReadRecord(buffer.data(), want, store.eventsLocator);
    if (read <= 0) return read;
    CycleStages::EventList events;
    const int32_t parsed = stages_.parseLastEvents(*this, buffer, want != store.eventsRecordSize, events);
    if (parsed >= -32000 && parsed <= -1001) {
      const auto asked = static_cast<uint64_t>(-static_cast<int64_t>(parsed) - 1000);
      if (asked == want) return -2;  // the parser asks for what it had: the record is damaged
      want = asked;
      continue;
    }
    if (parsed < 0) return parsed;
    for (auto& event : events) {
      uint32_t flags = event->Flags() & ~kEventFlagBit2;
      if ((flags & kCarriedOverFlag) != 0) {
        event.reset();  // carried over once already
        continue;
      }
      event->SetFlags(flags | kCarriedOverFlag);
    }
    std::erase(events, nullptr);
    lastScanEvents_ = std::move(events);
    Log(5, 0, std::to_string(lastScanEvents_.size()) + " events from last scan loaded");
    return static_cast<int32_t>(lastScanEvents_.size());
  }
  return -2;
}

void ScanningEngine::Banner() {
  const std::string line = "--------------------";
  Log(1, 0, line);
  Log(1, 0, kEngineBuildText + FullDateTimeText(DateTime::Now()));
  if (initialScan_) {
    Log(1, 0,
        std::string("[Initial scan]: Upon scanning problems - please check the kxsoftware website for help (") +
            kHelpAddress + ")");
  }
  Log(1, 0, line);
}

void ScanningEngine::CrashCheck() {
  EngineRegistryServer& registry = Settings();
  const std::string identity = registry.ReadEngineStatus();
  registryIdentity_ = identity.empty() ? "0" : identity;
  previousStep_ = registry.EngineStep();
  previousProgress_ = registry.EngineProgress();
  previousMessage_ = registry.EngineMessage();
  previousStatusText_ = std::to_string(previousStep_) + "E" + std::to_string(previousProgress_) + " [" +
                        FullDateTimeText(registry.EngineTime()) + "]";
  if (previousStep_ != 9 || previousProgress_ < 850) return;
  const ServiceSettings& settings = registry.Settings();
  if (settings.backupEnable && settings.backupEnableCriticalRecovery && !settings.backupDir.empty()) {
    Log(1, 0, "Recovering from critical error: " + previousStatusText_);
    return;
  }
  stages_.reportError(*this, previousStatusText_, previousMessage_, registryIdentity_, 0);
  const std::string text = std::string(kProductName) +
                           " detected that the last scan stopped at a non-recoverable time. The status when the "
                           "issue occurred was: " +
                           previousStatusText_;
  Log(0, kExitUnrecoverableCycle, text);
  // The status stays (9, 850) for the next cycle's check; the console and
  // the system log say why no cycle runs.
  Message(text);
  if (syslog_ != nullptr) syslog_->Write(SyslogSeverity::kError, text);
  throw EngineFatalStop{kExitUnrecoverableCycle, false};
}

void ScanningEngine::Mount() {
  Message("Initializing. Mounting");
  const std::string path = location_.GivenPath();
  int32_t result = stages_.mount(*this, path);
  EngineDataStore& store = model_->store;
  if (result > 1000) {
    initialScan_ = true;
    Log(1, 0, "New Database created");
    store.blockMarker = 1;
    store.settingsVersion = kEngineSettingsVersion;
    database_->SetCreatorCode(kNewDatabaseCreatorCode);
    const int32_t written = database_->WriteHeaderBlock(&store, sizeof store);
    if (written <= 0) Log(0, written, "STOP: Header could not be written");
    database_->Close(false);
    const int32_t opened = database_->Open(path, true);
    if (opened <= 0) Log(0, opened, "STOP error: Database re-mount error (#" + std::to_string(opened) + ")");
  }
  const auto& refused = database_->LastOpenStatus();
  if (result < 0 && !refused.IsOk()) {
    // A database file that could not be opened is said with its name and
    // why, and nothing is done to what stands there: another account's link
    // in its place ends the cycle here, anything else (a named pipe, a
    // folder) with the mount error below.
    Log(0, refused.Code() == StatusCode::kPermission ? result : 0, "Database: " + refused.Text());
  } else if (result < 0) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 4096 && !error) {
      std::filesystem::remove(path, error);
      result = kExitEmptyDatabaseFile;
    }
  }
  // 6: this machine's names and version code in the settings block (the
  // mount loaded the block the database holds).
  store.hostServerCode = engineVersionCode_;
  CopyName(store.hostName, sizeof store.hostName, localMachineName_);
  CopyName(store.engineDomain, sizeof store.engineDomain, LocalDomainLabel());
  std::string name = location_.DatabaseName();
  if (database_->IsOpen() && database_->Header().databaseName[0] != '\0') {
    const char* stored = database_->Header().databaseName;
    name.assign(stored, strnlen(stored, sizeof database_->Header().databaseName));
  }
  Log(5, 0, "Database [" + name + "] mount code (#" + std::to_string(result) + ")");
  // 7.
  if (result < 1) {
    Log(0, result, "STOP error: Database mount error (#" + std::to_string(result) + ")");
    throw EngineFatalStop{kExitMountAnsweredZero, false};
  }
}

void ScanningEngine::LoadSettingsAndCommits() {
  EngineRegistryServer& registry = Settings();
  const std::string oldDatabase = location_.AccessPath();
  const std::string oldScript = registry.Settings().databaseScript;
  const std::string oldLog = registry.Settings().databaseLog;
  const ServiceSettings constructed = registry.Settings();

  Status(1, 50);
  Message("Initializing. Loading registry");
  Log(5, 0, "Parsing commits");
  const uint64_t identity = IdentityOf(*database_);
  int read = 0;
  try {
    read = model_->LoadEngineSettings("", true, static_cast<uint32_t>(identity), static_cast<uint32_t>(identity >> 32));
  } catch (const std::exception& error) {
    Log(5, 0, std::string("Unhandled failure occured during the loading of the registry (") + error.what() + ")");
  }
  if (read < 0) {
    // The failed read left the defaults, empty folders among them: keep the
    // settings the cycle started with, so that no folder "moves" to nothing
    // and the write-back at the end renews the identity with a whole set.
    registry.Settings() = constructed;
    if (read == -4) {
      Log(1, 2,
          "Database ID mismatch between the database and the Registry-> Registry settings will be overwritten at "
          "the end of the scan cycle");
    } else {
      Log(1, 2, "Could not commit settings from the registry (#" + std::to_string(read) + ")");
    }
  }

  Status(1, 51);
  Message("Initializing. Parsing commits");
  PortMappings& writeAccess = model_->EnsurePortTable(kPortMapWriteAccess);
  // The server is always granted update permissions: where the list names
  // the machines that may commit, the engine's own machine is on it (its
  // entry takes a number of its own: AddNameIfMissing never reuses a kept
  // one's); where it names the machines that may not, it is not.
  if ((model_->store.engineOptions & kEngineOptionWriteAccessDeny) != 0) {
    writeAccess.AddNameIfMissing(localMachineName_);
  } else {
    writeAccess.RemoveNameIgnoringCase(localMachineName_);
  }
  SeedPortNames();

  try {
    std::string logText;
    commitResult_ = stages_.applyCommits(*this, logText);
    if (model_->store.logLevel > 4 && !logText.empty()) Log(5, 0, logText);
    if (commitResult_ > 0) Log(5, 0, std::to_string(commitResult_) + " changes committed");
  } catch (const std::exception& error) {
    Log(5, 0, std::string("Unhandled failure occured during the loading of the commit file! (") + error.what() + ")");
  }

  // The secondary file the application marked is the one beside the
  // database as it is now: deleted after the save also when the database
  // moves away from it below.
  appliedSecondary_ = location_.SecondCommitFileName();

  Status(1, 60);
  if (commitResult_ < 0) {
    // Nothing moves: the folders stay the ones in use (a folder written back
    // that the database never moved to would be made anew, empty, by the
    // next cycle), and the consoles' request waits in "\Commit" for it.
    ServiceSettings& now = registry.Settings();
    if (!oldDatabase.empty()) now.databaseDir = oldDatabase;
    if (!oldLog.empty()) now.databaseLog = oldLog;
    if (!oldScript.empty()) now.databaseScript = oldScript;
    registry.KeepCommitRequest();
    Log(1, 2, "Could not commit pending changes");
  } else {
    const ServiceSettings& now = registry.Settings();
    if (!oldDatabase.empty() && oldDatabase != now.databaseDir) MoveDatabaseFolder(oldDatabase, now.databaseDir);
    if (!oldLog.empty() && oldLog != now.databaseLog) MoveLogFolder(oldLog, now.databaseLog);
    if (!oldScript.empty() && oldScript != now.databaseScript) MoveScriptFolder(oldScript, now.databaseScript);
  }
  Log(5, 0, "Parsing commits - Done");
}

void ScanningEngine::SeedPortNames() {
  // A database without port names (a new one set up without the news file's
  // port list) is named from this machine's service names, before the
  // commits: a port list a console committed still adds and renames.
  const PortMappings* ports = model_->PortTable(kPortMapTcpPorts);
  if ((ports != nullptr && ports->Count() > 0) || !stages_.seedPortNames) return;
  const PortNameSeed seed = stages_.seedPortNames(*this, model_->EnsurePortTable(kPortMapTcpPorts));
  Log(1, 0, PortNameSeedText(seed));
}

void ScanningEngine::CancelledMoveEvent(const std::string& text) {
  model_->Events().push_back(std::make_unique<EventObject>(kEventKindNotification, text));
}

void ScanningEngine::MoveDatabaseFolder(const std::string& old, const std::string& now) {
  Status(1, 61);
  Message("Initializing. Moving database");
  ServiceSettings& settings = Settings().Settings();
  if (StartsWith(previousStatusText_, "-1E-2030")) {
    Log(1, 0, "Online database movement cancelled due to a movement error");
    CancelledMoveEvent("Online database movement cancelled due to a movement error (" + moveErrorText_ + ")");
    settings.databaseDir = old;
    Settings().WriteFolderSettings();
    return;
  }
  const std::string name = location_.DatabaseName();
  // A database never moves over another: a folder that already holds one
  // of this name (a copy, or the database of another installation) keeps
  // it, and this one stays where it is.
  const std::filesystem::path target = std::filesystem::path(WithTrailingSeparator(now) + name + ".ydb");
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
    if (std::filesystem::equivalent(target, location_.GivenPath(), error)) {
      // The new text names the folder the database is in: nothing to move.
      Log(3, 0, "Database folder " + now + " is the folder " + old + ": nothing to move");
      location_.SetLocation(now + name + ".ydb", localMachineName_);
      model_->location = ModelLocationFrom(location_);
      return;
    }
    const std::string text = "Database movement refused: " + target.string() +
                             " already holds a database; both are kept and the database stays in " + old;
    Log(1, 2, text);
    CancelledMoveEvent(text);
    settings.databaseDir = old;
    Settings().WriteFolderSettings();
    return;
  }
  Log(3, 0, "Moving database files from " + old + " to " + now);
  Message("Initializing. Moving files");
  database_->Close(true);
  if (stages_.moveFilesByPattern(*this, old, now, name + ".ydb") < 0) {
    Log(0, -2030, "STOP error: Database movement error (" + moveErrorText_ + ")");
  }
  // The commit file this cycle applied goes with the database: should the
  // cycle die before its save, the next one applies it again beside the
  // database, where it looks for it.
  std::error_code ignored;
  if (!appliedSecondary_.empty() && std::filesystem::exists(appliedSecondary_, ignored)) {
    const std::filesystem::path applied(appliedSecondary_);
    const std::string secondary = applied.filename().string();
    if (stages_.moveFilesByPattern(*this, WithTrailingSeparator(applied.parent_path().string()), now, secondary) < 0) {
      Log(1, 2, "Could not move the applied commit file with the database (" + moveErrorText_ + ")");
    } else {
      appliedSecondary_ = WithTrailingSeparator(now) + secondary;
    }
  }
  // The database is in the new folder now: "\Service" says so at once, so
  // that a cycle dying from here on starts the next time on the moved
  // database, not on a new, empty one in the old folder (which would then
  // refuse the retried move).
  if (const int recorded = Settings().RecordMovedFolder("DatabaseDir"); recorded != 1) {
    Log(1, 2, "Could not record the moved database folder in the registry (#" + std::to_string(recorded) + ")");
  }
  if (stages_.moveFilesByPattern(*this, old, now, "qv2_net_*.txt") < 0) {
    Log(0, -2036, "STOP error: Device list movement error (" + moveErrorText_ + ")");
  }
  if (stages_.moveFilesByPattern(*this, old, now, "qv2_pc_*.txt") < 0) {
    Log(0, -2037, "STOP error: Device list movement error (" + moveErrorText_ + ")");
  }
  location_.SetLocation(now + name + ".ydb", localMachineName_);
  model_->location = ModelLocationFrom(location_);
  const int32_t opened = database_->Open(location_.GivenPath(), true);
  if (opened <= 0) Log(0, opened, "STOP error: Database re-mount error (#" + std::to_string(opened) + ")");
}

void ScanningEngine::MoveLogFolder(const std::string& old, const std::string& now) {
  Status(1, 62);
  ServiceSettings& settings = Settings().Settings();
  if (StartsWith(previousStatusText_, "-1E-2031")) {
    settings.databaseLog = old;
    const std::string text = "Online database log movement cancelled due to a movement error (" + moveErrorText_ + ")";
    CancelledMoveEvent(text);
    Log(1, 0, text);
    Settings().WriteFolderSettings();
    return;
  }
  Log(3, 0, "Moving log files from " + old + " to " + now);
  const std::string name = location_.DatabaseName();
  if (stages_.moveFilesByPattern(*this, old, now, name + ".log") < 0) {
    Log(0, -2031, "STOP error: Database log movement error (" + moveErrorText_ + ")");
  }
  // As for the database: the log is in the new folder now, and a cycle
  // dying from here on must not start a new log in the old one that a
  // retried move would then carry over this one.
  if (const int recorded = Settings().RecordMovedFolder("DatabaseLog"); recorded != 1) {
    Log(1, 2, "Could not record the moved log folder in the registry (#" + std::to_string(recorded) + ")");
  }
  if (stages_.moveFilesByPattern(*this, old, now, name + "_events.csv") < 0) {
    Log(0, -2033, "STOP error: Database event log movement error (" + moveErrorText_ + ")");
  }
}

void ScanningEngine::MoveScriptFolder(const std::string& old, const std::string& now) {
  Status(1, 63);
  ServiceSettings& settings = Settings().Settings();
  if (StartsWith(previousStatusText_, "-1E-2032")) {
    settings.databaseScript = old;
    CancelledMoveEvent("Online script files movement cancelled due to a movement error (" + moveErrorText_ + ")");
    Log(1, 0, "Online script log movement cancelled due to a movement error (" + moveErrorText_ + ")");
    Settings().WriteFolderSettings();
    return;
  }
  Log(3, 0, "Moving script files from " + old + " to " + now);
  if (stages_.moveFilesByPattern(*this, old, now, "*.ys3") < 0) {
    Log(0, -2032, "STOP error: Database script file movement error");
  }
  if (stages_.moveFolder(*this, old + "Devices", now + "Devices") < 0) {
    Log(0, -2034, "STOP error: 'Devices' directory movement error");
  }
  if (stages_.moveFolder(*this, old + "Users", now + "Users") < 0) {
    Log(0, -2035, "STOP error: 'Users' directory movement error");
  }
}

void ScanningEngine::Unmount() {
  Status(9, 900);
  Message("Saving. Unmounting");
  const uint64_t identity = IdentityOf(*database_);
  const int32_t closed = database_->Close(false);
  if (closed < 0) {
    // The consoles' changes of the secondary commit file are not in the
    // database: the file stays for the next cycle's recovery.
    Log(0, closed, "STOP error: Database unmount error (#" + std::to_string(closed) + ")");
  }
  if (model_->secondaryApplied != 0) {
    Log(6, 0, "Deleting secondary commit file");
    RemoveSecondaryCommitFile(appliedSecondary_.empty() ? location_.SecondCommitFileName() : appliedSecondary_);
  }
  Message("Saving. Updating registry");
  Status(9, 950);
  EngineRegistryServer& registry = Settings();
  registry.SetIdentity(static_cast<uint32_t>(identity), static_cast<uint32_t>(identity >> 32));
  const int written = registry.WriteEngineSettings(0, static_cast<int>(model_->store.idleMinutes));
  if (written < 0) {
    // The cycle's stamps and the consoles' merged request are not stored,
    // and a status written now would claim a clean end: the cycle stops as
    // a registry failure does, saying what the store refused.
    const std::string why = registry.LastWriteError();
    Log(0, kExitSettingsUnwritable,
        "STOP error: Could not write the settings to the registry (#" + std::to_string(written) + ")" +
            (why.empty() ? std::string() : ": " + why));
    throw EngineFatalStop{kExitSettingsUnwritable, true};
  }
  if (written != 1) {
    Log(1, 2, "Could not write the settings to the registry (#" + std::to_string(written) + ")");
  } else if (const int cleared = registry.ClearAppliedCommit(); cleared < 0) {
    // "\Service" holds the consoles' request now; "\Commit" keeping it too
    // only applies it again next cycle.
    Log(1, 2, "Could not clear the applied settings in the registry (#" + std::to_string(cleared) + ")");
  }
}

int ScanningEngine::RunScanCycle() {
  Banner();
  CrashCheck();

  // 4.
  fatalSuppression_ = false;
  Status(1, 10);
  Message("Initializing");
  startTime_ = DateTime::Now();
  startHour_ = startTime_.ToCivil() ? startTime_.ToCivil()->hour : 0;
  Log(4, 0, "-Initializing-");
  startStamp_ = TimeTag::FromRaw(TimeTag::Pack(startTime_));
  model_->cycleTimeTag = startStamp_.Raw();
  Log(3, 0, "Fixed time: " + startStamp_.DateTimeText());

  Mount();

  EngineDataStore& store = model_->store;
  // 8-9.
  Message("Initializing. Completing mount");
  Status(1, 20);
  if (store.eventsLocator != 0 && store.eventsScanTimeTag == store.lastScanTimeTag) {
    LoadLastScanEvents(store.eventsRecordSize);
  }
  Status(1, 30);
  Message("Initializing. Database mounted");
  Log(3, 0, "Database mount complete: " + location_.GivenPath() + ". Loglevel: " + std::to_string(store.logLevel));

  // 10-11.
  if (initialScan_) stages_.reportError(*this, "New", registryIdentity_, "", 0);
  if (!StartsWith(previousStatusText_, "0E0")) {
    // The lost time runs from the last scan; a database without one (a
    // crash in its first cycle) has lost none that can be told.
    const double seconds = store.lastScanEngine > 0
                               ? (startTime_.Value() - store.lastScanEngine) * 86400.0 - store.idleMinutes * 60.0
                               : 0.0;
    lostSeconds_ = seconds > 0 ? static_cast<int64_t>(std::min(seconds, 4.0e9)) : 0;
    store.accumulatedDowntime = static_cast<uint32_t>(
        std::min<int64_t>(int64_t{store.accumulatedDowntime} + lostSeconds_, std::numeric_limits<uint32_t>::max()));
    stages_.reportError(*this, previousStatusText_, previousMessage_, registryIdentity_, lostSeconds_);
    Log(1, 3,
        std::string(kProductName) + " reloaded from a scan failure during the last scan (" + previousStatusText_ +
            ", " + previousMessage_ + "). The issue lasted for " +
            FormatTools::DurationText(static_cast<int>(std::min<int64_t>(lostSeconds_, INT32_MAX))));
  }

  // 12-15.
  LoadSettingsAndCommits();
  // The mail settings as the console last committed them: the queue folder
  // the sender files into is the one the queue pass works on.
  mailSender_->SetTransportSettings(SmtpTransportSettingsFrom(Settings().Settings()));
  mailSender_->SetQueueFolder(Settings().Settings().smtpQueueFolder);

  // 16.
  Message("Initializing. Full mount complete");
  if (DateTime(store.lastScanEngine).DayNumber() != startTime_.DayNumber()) {
    Status(1, 70);
    stages_.dayShift(*this);
  }
  Status(1, 78);
  stages_.checkFileSizes(*this);
  Status(1, 79);

  // 17-19.
  if (static_cast<int32_t>(store.upgradeNotice) > 0) {
    Log(3, 1,
        UpgradeReasonText(store.upgradeNotice) + " (Upgrade time: " +
            TimeTag::FromRaw(store.upgradeTimeTag).DateTimeText() + ")");
    store.upgradeNotice |= 0x80000000u;
  }
  if (store.settingsVersion < kEngineSettingsVersion) stages_.upgradeDatabase(*this);
  const ServiceSettings& settings = Settings().Settings();
  Log(4, 0,
      "Thread settings (max). Threads: " + std::to_string(store.workerThreadLimit) +
          ". Unbounds: " + std::to_string(settings.nonSyncConn) +
          ". Worker thread timeout: " + std::to_string(settings.workerTimeSec));

  // 20-21.
  Status(1, 100);
  Message("Initializing. Sync");
  stages_.usageReport(*this);
  Status(1, 101);
  Message("Preprocessing");
  Log(2, 0, "Scan: Start");
  stages_.scanDevices(*this, lostSeconds_);
  Log(2, 0, "Scan: Complete");

  // 22-25.
  Status(9, 600);
  Message("Postprocessing. Sending email (if any)");
  stages_.sendEventMail(*this);
  Status(9, 700);
  stages_.sendReminders(*this);
  Status(9, 750);
  stages_.resendQueuedMail(*this);
  Status(9, 800);
  Message("Saving. Commiting data");
  stages_.saveDatabase(*this);

  // 26-27.
  Unmount();
  // The engine time above ends before the save; this is the whole cycle,
  // save and unmount included, counted as the engine time is.
  const double cycleSeconds = (DateTime::Now().Value() - startTime_.Value()) * 86400.0;
  Log(1, 0, "Cycle time (sec): " + std::to_string(static_cast<int64_t>(cycleSeconds > 0 ? cycleSeconds : 0) + 1) +
                "\r\n--------------------\r\n\r\n");

  // 28.
  Message("Saving. Unmount complete");
  stages_.sendHeartbeat(*this);
  Status(0, 0);
  Message("");
  return static_cast<int>(store.idleMinutes);
}

}  // namespace qv
