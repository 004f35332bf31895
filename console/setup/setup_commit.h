// SetupCommit: the work of the setup wizard's Finish page, as a list of steps
// without widgets. It writes the console's settings, points the model at the
// new database (whose commit file beside the path carries the engine
// settings to the engine's first cycle), writes "\Service", applies the
// engine option pages, installs the two services and starts the control
// service, logging one line per step. A database that exists already is
// mounted in the console first, unless the console has it mounted: the
// monitor templates, the pages and their commits then go against that
// database's own records, numbers and write-access list, never against
// another database's or the empty model's.
//
// Step runs one step and answers whether more remain, so that the wizard
// can run one step per turn of its event loop and keep the log visible;
// Run runs them all. The waits (a second between removal tries, two seconds
// after the start, the turns of a mount) go through the Clock.
//
// A database name that would leave the store (DatabaseNameRefusal) ends
// the run before anything is written. The service settings go to "\Commit"
// as a settings page's Apply sends them: only those this run changed against
// what the console read, never the whole set, so another console's change
// still waiting there stays.
//
// Every failure is logged with its reason, ends the log with "Setup
// incomplete" and sets Failed; "Setup complete" ends a run without one.
// Complete is set only when the control service reads "Running" after the
// start's waits; the completion text is then logged.
//
// One thread (the user-interface thread). The seams must outlive the object.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/setup/service_installation.h"
#include "platform/clock.h"

namespace qv {

class ClientSetupData;
class EngineData;

// The log's line when no port list named a port: the engine names the
// ports of a database without names from this machine's service names.
inline constexpr const char* kNoPortListLine =
    "No port list at hand: the engine takes the port names from /etc/services when the database has none";

// What the wizard's pages chose.
struct SetupChoices {
  int choice = 0;                   // 0 console and services, 1 the console alone
  bool repair = false;              // "Reset/repair installation"
  bool installationPresent = false; // a setup ran before and its key opens
  bool apply = true;                // "Apply settings"
  bool keepServices = false;        // "Skip Service (re)installation"
  bool startService = true;         // "Start the Server monitoring service immediately", when shown
  std::string storeFolder;          // the database store
  std::string databaseName = "Store";
  std::string logFolder;            // empty: the store
  int scanSleep = 5;
  bool checkHosts = false;
  bool preferIPv6 = false;
  bool perDeviceLog = true;
  bool backupEnable = true;
  std::string backupFolder;
  bool backupCompress = true;
  ServiceRunAs runAs;
  std::string defaultDatabase;      // "Defaultdatabase"
  std::string detectServer;         // "DetectServer"
  bool autoMount = true;            // "AutoMount"
};

// The four values the wizard sets on the settings window's engine pages.
struct SetupEngineValues {
  int scanSleep = 5;
  bool perDeviceLog = true;
  bool checkHosts = false;
  bool preferIPv6 = false;
};

// Applies the settings window's "_Settings", "_Log settings", "_Discovery"
// and "_Advanced options" pages with the four values set: every other
// control as loaded from the model. False, with the reason, when a page
// could not be applied.
class SetupPageApplier {
 public:
  virtual ~SetupPageApplier() = default;
  virtual bool ApplySetupPages(const SetupEngineValues& values, std::string& reason) = 0;
};

// Installs the monitor templates of a folder into the model; how many.
using SetupTemplateInstaller = std::function<int(EngineData& model, const std::filesystem::path& folder)>;

struct SetupCommitSeams {
  ClientSetupData* client = nullptr;    // console settings and the model
  ServiceManager* services = nullptr;   // null: no access to the service manager
  Clock* clock = nullptr;               // null: the system clock
  SetupPageApplier* pages = nullptr;    // null: the pages are not applied
  SetupTemplateInstaller templates;     // empty: InstallMonitorTemplates
  ServiceRightGrant grant;              // empty: no right granted
  std::string programFolder;            // ends with "/"
  std::string machineName;              // this computer, as commits name it
};

// The status line of the two services as the manager sees them, worded as
// the console's service status line ("Idle. " while the control service
// runs and the engine waits for its next cycle).
std::string SetupServiceStatusLine(ServiceManager& services);

class SetupCommit {
 public:
  static constexpr int kClientBuild = 322;
  static constexpr int kRemovalTries = 10;

  SetupCommit(SetupChoices choices, SetupCommitSeams seams);

  bool Step();
  void Run();

  const std::vector<std::string>& Log() const { return log_; }
  bool Failed() const { return failed_; }
  bool Complete() const { return complete_; }
  // "Apply settings" was cleared: the run changed nothing.
  bool Skipped() const { return !choices_.apply; }
  // Whether the console has the database of these settings mounted.
  bool DatabaseMounted() const;
  bool Done() const { return stage_ == Stage::kDone; }
  // The text of the completion box; the status line after a failed start.
  const std::string& Message() const { return message_; }
  // The store folder and database path as written (with the trailing "/").
  std::string StoreFolder() const;
  std::string DatabasePath() const;

  static std::string CompletionText();

 private:
  enum class Stage {
    kBegin, kRemoveServices, kRemoveTry, kRemoveRegistry, kClient, kMount, kMountWait, kServiceSettings, kFiles,
    kServiceKey,
    kInstall, kStartControl, kFirstWait, kSecondWait, kStatus, kEnd, kDone
  };
  void Line(std::string line) { log_.push_back(std::move(line)); }
  void Fail(std::string line);
  Clock& TheClock() const;
  bool BothInstalled() const;

  void Begin();
  void RemoveServices();
  void RemoveTry();
  void RemoveRegistry();
  void ClientSettings();
  // Whether the database exists and the console has another one, or none,
  // mounted.
  bool DatabaseToMount();
  void Mount();
  void MountWait();
  void ServiceSettings();
  void Files();
  void ServiceKey();
  void Install();
  void StartControl();
  void Status();
  void End();

  SetupChoices choices_;
  SetupCommitSeams seams_;
  Stage stage_ = Stage::kBegin;
  int removalTries_ = 0;
  int mountRequests_ = 0;
  bool installed_ = false;
  bool failed_ = false;
  bool complete_ = false;
  std::string message_;
  std::vector<std::string> log_;
};

}  // namespace qv
