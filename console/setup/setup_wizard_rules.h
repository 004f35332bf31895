// The setup wizard's page rules without widgets: what the Welcome page
// offers, which pages take part, the values a first setup or a configured
// machine starts from, and the checks that keep the wizard on a page.
//
// On Linux the services' programs (mosswick, hallowet) must lie beside the
// console, and under systemd the console must share the engine's data
// folder (/var/lib/quorvantis, set up by "quorvantis-admin prepare"):
// otherwise only the console can be set up. The store is "<data
// folder>/Store/", the backup "<data folder>/backup/"; paths keep their case.
//
// Plain functions; any thread (ReadServiceDatabase reads the registry
// store), but ReadDatabaseEngineValues, which reads the console's model, on
// the user-interface thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/setup/setup_commit.h"

namespace qv {

inline constexpr char kSetupProductTitle[] = "Quorvantis Server Monitoring";
inline constexpr char kSharedDataFolder[] = "/var/lib/quorvantis";

class ClientSetupData;
struct EngineDataStore;

struct SetupWelcomeFacts {
  bool servicePrograms = true;   // mosswick and hallowet beside the console
  bool sharedDataFolder = true;  // the data folder is the engine's (or no systemd)
  bool setupTimeSet = false;     // the console's "SetupTime"
  bool systemKeyOpens = false;   // the system's registry key opens
};

struct SetupWelcome {
  bool serviceChoiceEnabled = true;  // choice 0 may be taken
  std::string caption = "Setup";     // of the choice group
  int choice = 0;
  bool installationPresent = false;
  bool repairVisible = false;
};

SetupWelcome WelcomeRules(const SetupWelcomeFacts& facts);

// The service pages ("Database store", "Service settings", "Backup",
// "Service installation") take part only for choice 0.
inline bool ServicePagesEnabled(int choice) { return choice == 0; }

// What the machine already holds, for a wizard that does not start afresh.
struct SetupCurrentValues {
  std::string databasePath;  // the model's location; empty when none
  // The database the engine runs on, as this machine's "\Service" key names
  // it ("DatabaseDir", "DatabaseName" and "DatabaseLog"); empty when the key
  // names none.
  std::string serviceDatabaseDir;
  std::string serviceDatabaseName;
  std::string serviceLogFolder;
  std::string engineAccount; // of the engine service as last polled
  std::string logFolder;     // "DatabaseLog"
  int scanSleep = 5;
  bool perDeviceLog = true;
  bool preferIPv6 = false;
  bool checkHosts = false;
  bool backupEnable = true;
  std::string backupFolder;
  bool backupCompress = true;
};

// The four engine values the wizard shows ("Idle time between scan cycles",
// "Enable per-device logs", "Prefer IPv6 over IPv4", "Use HOSTS file") as a
// settings block holds them; an idle time outside the page's 1 to 45
// minutes shows as 5.
SetupEngineValues EngineValuesOf(const EngineDataStore& store);

// The database the store page names: "<store folder><name>.ydb".
std::string SetupDatabasePath(const SetupChoices& choices);

// The engine values of the database at `path` as a console sees them: the
// console's model when it has that database mounted, else the file mounted
// on its own (its pending commits applied when the console applies them).
// None for a database that does not exist yet or does not mount: the
// wizard's values then stand.
std::optional<SetupEngineValues> ReadDatabaseEngineValues(ClientSetupData& client, const std::string& path);

// Fills the three service fields of `current` from this machine's
// "\Service" key; leaves them empty when the key names no database.
void ReadServiceDatabase(SetupCurrentValues& current);

// Leaving the Welcome page: the values of a first setup or a repair (store
// "<data folder>/Store/", name "Store", no account, and the default database
// there unless one is set), else those the machine holds, with "Skip
// Service (re)installation" checked when an installation is present.
// Wherever the service settings name the engine's database, the wizard
// proposes that one (with its log folder) in place of a new store or of the
// database this console mounted, so that clicking through never moves the
// engine to another (empty) database.
void WelcomeNext(SetupChoices& choices, bool repairVisible, const std::string& dataFolder,
                 const SetupCurrentValues& current);

// A refused Next: the message box text and the control to focus.
struct SetupRefusal {
  std::string text;
  std::string control;
};

// Why `name` cannot name a database in the store ("" when it can): the
// database "<name>.ydb" and its commit file "<name>_commit.bdat" lie in the
// store folder, so a name with a path separator ("/", or "\" as Windows
// consoles write one) or ".." would put them elsewhere.
std::string DatabaseNameRefusal(const std::string& name);

// "Database store": a name (refused with DatabaseNameRefusal's reason when
// it could name a file outside the store) and a folder; on leaving, an
// empty default database is computed from them (choice 0), a set one checks
// "Mount automatically", and an empty log folder becomes the store.
std::optional<SetupRefusal> StorePageNext(SetupChoices& choices);
// "Service installation" with a specified account: a name that the machine
// knows (no password: Linux services take none).
std::optional<SetupRefusal> ServicePageNext(const SetupChoices& choices,
                                            const std::function<bool(const std::string&)>& accountExists);

}  // namespace qv
