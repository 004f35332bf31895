// ScanningEngine: one scan cycle of the engine, from reading the service
// settings to leaving the status (0, 0) in the registry store.
//
// One start of mosswick constructs one engine, calls RunScanCycle once and
// destroys it (engine_host.h). The constructor reads the service settings
// ("\Service", no identity), probes this machine and sets the database
// location; RunScanCycle runs the cycle: crash check, mount (or creation),
// last-scan events, settings with "\Commit", commit files, folder moves,
// daily upkeep, scan phase, mail, save, unmount and the settings
// write-back. Every stage is announced as a (step, progress) pair and a
// status text in "\Service" and logged through WriteEngineLog. The stages
// that other parts of the engine own are a CycleStages table.
//
// A fatal line (a negative code) writes (-1, code) and throws
// EngineFatalStop; the constructor's fatal checks and the crash check throw
// it without a status. The engine never polls for a stop request.
//
// Used by the service thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/connectors/smtp_sender.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "common/settings/file_connection_control.h"
#include "engine/core/configured_folders.h"
#include "engine/core/cycle_stages.h"
#include "engine/core/engine_log_files.h"
#include "engine/core/engine_registry_server.h"
#include "engine/core/mail_object.h"
#include "engine/core/statistics_writer.h"
#include "engine/worker/network_devices2.h"
#include "platform/syslog_writer.h"
#include "platform/user_messenger.h"

namespace qv {

inline constexpr const char* kEngineBuildText = "Quorvantis Engine, build #257. Started: ";
inline constexpr uint32_t kNewDatabaseCreatorCode = 66143;

// What a ScanningEngine is made with besides its stages.
struct ScanningEngineSetup {
  // The stages the cycle calls. A real cycle takes DefaultCycleStages()
  // (engine/cycle/default_cycle_stages.h): the engine object sits below the
  // stages, so whoever makes one hands them in.
  CycleStages stages;
  // The server-information probe of this machine (ReadLocalServerInfo).
  std::function<int(NetworkDevices2&)> serverProbe;
  // Where syslog lines go; null: none.
  const SyslogWriter* syslog = nullptr;
  // The file system of the database file; null: the real one.
  std::shared_ptr<FileSystem> databaseFileSystem;
  // The file system of the log files; null: the real one.
  std::shared_ptr<FileSystem> logFileSystem;
  // Told each (step, progress) pair the cycle writes, after the write.
  std::function<void(int step, int progress)> statusObserver;
  // Where user warnings go; null: DefaultUserMessenger().
  UserMessenger* messenger = nullptr;
  // False for work outside the service's cycles that is given its database
  // (qvdiag): service settings that cannot be read leave their defaults
  // instead of stopping the engine with -2000.
  bool settingsRequired = true;
  // The database of work outside the cycles: the location (the log's and
  // the commit files' names) follows it instead of the settings'
  // DatabaseDir and DatabaseName.
  std::string databasePath;
  // Where the engine's status (step, progress, message) and its other
  // registry writes go once the settings are read: the data folder's
  // registry store unless set. Work outside the cycles hands in a root of
  // its own, so that the status a running engine shows, and the next start's
  // crash check reads, stays as it was.
  std::optional<std::filesystem::path> statusRoot;
};

// What the event step of a cycle counted.
struct CycleEventCounters {
  int notices = 0;       // notifications in the notice mail
  int responses = 0;     // response actions carried out
  int eventsRaised = 0;  // events raised by the user monitors
};

class ScanningEngine {
 public:
  using Notice = std::pair<std::string, std::string>;  // (code as decimal text, text)

  // Construction steps 1 to 8; throws EngineFatalStop with -2000 when the
  // service settings cannot be read (and the setup requires them), -2001
  // when the probe fails.
  explicit ScanningEngine(ScanningEngineSetup setup = {});
  // Unmounts a still-mounted database without writing its header.
  ~ScanningEngine();
  ScanningEngine(const ScanningEngine&) = delete;
  ScanningEngine& operator=(const ScanningEngine&) = delete;

  // The cycle; answers the settings block's idle minutes.
  int RunScanCycle();

  // Reads the last scan's events record into a buffer of `size` bytes and
  // parses it, reading again with the size the parser asks for; events
  // carried over once already are dropped, the others marked carried (bit
  // 31). The number of events kept, or the read's or parser's failure.
  int32_t LoadLastScanEvents(uint64_t size);
  // The blocks of a pairing chain whose entry area is empty.
  static int CountEmptyPairingBlocks(const Pairings* chain);

  // --- State the stages and the log writer use.
  EngineData& Model() { return *model_; }
  YDB_DataBaseEngine& Database() { return *database_; }
  EngineRegistryServer& Settings();
  const FileConnectionControl& Location() const { return location_; }
  CycleStages& Stages() { return stages_; }
  SMTP_Sender* MailSender() { return mailSender_.get(); }
  // The event mails collected for one mail per response, in the order their
  // responses first appeared.
  std::vector<std::unique_ptr<MailObject>>& PendingMails() { return pendingMails_; }
  CycleEventCounters& EventCounters() { return eventCounters_; }
  // Told each event mail the engine tried to send, with the sender's result.
  std::function<void(const MailObject&, int result)>& EventMailObserver() { return eventMailObserver_; }
  UserMessenger& Messenger() { return *messenger_; }
  const SyslogWriter* Syslog() const { return syslog_; }
  const NetworkDevices2& LocalMachine() const { return localMachine_; }
  CycleStages::EventList& LastScanEvents() { return lastScanEvents_; }
  std::vector<Notice>& Notices() { return notices_; }
  // The mounted database's table numbers (YDB_Status order), as the mount
  // found or created them.
  MountTableSlots& Tables() { return tables_; }

  // A (step, progress) pair and a status text in "\Service"; the log lines
  // written before it are flushed first.
  void Status(int step, int progress);
  void Message(const std::string& text);

  bool FatalSuppression() const { return fatalSuppression_; }
  // Fatal lines stop the engine once the cycle has passed its crash check;
  // work done outside a cycle (qvdiag's load and save) switches them on.
  void SetFatalSuppression(bool on) { fatalSuppression_ = on; }
  bool InitialScan() const { return initialScan_; }
  void SetInitialScan(bool on) { initialScan_ = on; }
  int SettingsResult() const { return settingsResult_; }
  uint16_t EngineVersionCode() const { return engineVersionCode_; }
  const std::string& LocalMachineName() const { return localMachineName_; }
  const std::string& LocalComputerName() const { return localComputerName_; }
  std::string& MoveErrorText() { return moveErrorText_; }
  DateTime StartTime() const { return startTime_; }
  TimeTag StartStamp() const { return startStamp_; }
  // The status text of the previous cycle ("0E0 [...]" after a clean end).
  const std::string& PreviousStatusText() const { return previousStatusText_; }

  // The full address of the last report to the online service.
  std::string& LastReportUrl() { return lastReportUrl_; }

  // The files the log writer appends to (engine_log_files.h).
  EngineLogFiles& LogFiles() { return *logFiles_; }
  // The log folder (EngineLogFolder) and DatabaseScript as configured now,
  // each reached once a cycle and held (configured_folders.h); a refusal is
  // said once a cycle (SayRefusal). The statistics folder is made when
  // missing and `create`; the log folder never is.
  Result<ReachedFolder> LogFolder();
  Result<ReachedFolder> ScriptFolder(bool create);
  ConfiguredFolders& Folders() { return folders_; }
  // The statistics files this engine appended to (statistics_writer.h).
  KnownStatisticsFiles& StatisticsFiles() { return knownStatisticsFiles_; }
  // Log files that could not be opened are reported to syslog once a cycle.
  bool NoteLogOpenFailure() { return !std::exchange(logOpenFailureReported_, true); }
  // An event file or device folder refused is said once a cycle: true the
  // first time `path` is noted.
  bool NoteLogRefusal(const std::string& path) { return refusedLogFiles_.insert(path).second; }

 private:
  void Banner();
  void CrashCheck();
  void Mount();
  void LoadSettingsAndCommits();
  // Names the TCP ports of a table that has none (the stage's source).
  void SeedPortNames();
  void MoveFolders();
  void Unmount();
  void Log(int level, int32_t code, const std::string& text);
  // The three folder moves and their cancellations.
  void MoveDatabaseFolder(const std::string& old, const std::string& now);
  void MoveLogFolder(const std::string& old, const std::string& now);
  void MoveScriptFolder(const std::string& old, const std::string& now);
  void CancelledMoveEvent(const std::string& text);

  // The folders the log files lie below outlive them.
  ConfiguredFolders folders_;
  // So that it is destroyed (and flushed) last but for the folders.
  std::unique_ptr<EngineLogFiles> logFiles_;
  bool fatalSuppression_ = true;
  bool initialScan_ = false;
  bool logOpenFailureReported_ = false;
  std::set<std::string> refusedLogFiles_;
  uint16_t engineVersionCode_ = 0;
  int settingsResult_ = 0;
  int startHour_ = 0;
  int64_t lostSeconds_ = 0;
  int32_t commitResult_ = 0;
  TimeTag startStamp_;
  DateTime startTime_;
  std::unique_ptr<EngineData> model_;
  std::unique_ptr<YDB_DataBaseEngine> database_;
  NetworkDevices2 localMachine_;
  std::unique_ptr<SMTP_Sender> mailSender_;
  std::vector<std::unique_ptr<MailObject>> pendingMails_;
  CycleEventCounters eventCounters_;
  std::function<void(const MailObject&, int)> eventMailObserver_;
  UserMessenger* messenger_ = nullptr;
  CycleStages::EventList lastScanEvents_;
  std::vector<Notice> notices_;
  KnownStatisticsFiles knownStatisticsFiles_;
  std::string localComputerName_;
  std::string localMachineName_;
  std::string moveErrorText_;
  // The secondary commit file as the commit stage found it (before a move).
  std::string appliedSecondary_;
  std::string previousStatusText_;
  std::string previousMessage_;
  std::string registryIdentity_;
  std::string lastReportUrl_;
  int previousStep_ = 0;
  int previousProgress_ = 0;
  FileConnectionControl location_;
  CycleStages stages_;
  MountTableSlots tables_ = [] {
    MountTableSlots none;
    none.fill(-1);
    return none;
  }();
  const SyslogWriter* syslog_ = nullptr;
  std::function<void(int, int)> statusObserver_;
};

}  // namespace qv
