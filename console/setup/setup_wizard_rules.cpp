#include "console/setup/setup_wizard_rules.h"

#include <filesystem>
#include <system_error>

#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "common/records/engine_data_store.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "platform/file_system.h"

namespace qv {
namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool NamesServiceDatabase(const SetupCurrentValues& current) {
  return !current.serviceDatabaseDir.empty() && !current.serviceDatabaseName.empty();
}

// The store folder and the name from a database path.
void TakeDatabasePath(SetupChoices& choices, const std::string& path) {
  const size_t slash = path.rfind('/');
  choices.storeFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  choices.databaseName = name;
}

}  // namespace

SetupWelcome WelcomeRules(const SetupWelcomeFacts& facts) {
  SetupWelcome welcome;
  if (!facts.servicePrograms) {
    welcome.serviceChoiceEnabled = false;
    welcome.caption = "Setup (Service files not present)";
    welcome.choice = 1;
  } else if (!facts.sharedDataFolder) {
    welcome.serviceChoiceEnabled = false;
    welcome.caption = "Setup (run quorvantis-admin prepare first)";
    welcome.choice = 1;
  }
  if (facts.setupTimeSet) {
    if (facts.systemKeyOpens) {
      welcome.installationPresent = true;
    } else {
      welcome.choice = 1;
    }
  }
  welcome.repairVisible = welcome.installationPresent && facts.setupTimeSet;
  return welcome;
}

SetupEngineValues EngineValuesOf(const EngineDataStore& store) {
  SetupEngineValues values;
  values.scanSleep = static_cast<int>(store.idleMinutes);
  if (store.idleMinutes < 1 || store.idleMinutes > 45) values.scanSleep = 5;
  values.perDeviceLog = (store.engineOptions & kEngineOptionPerNodeFolders) != 0;
  values.preferIPv6 = (store.engineOptions & kEngineOptionPreferIPv4) == 0;
  values.checkHosts = (store.discoveryOptions & kDiscoveryHostsFile) != 0;
  return values;
}

std::string SetupDatabasePath(const SetupChoices& choices) {
  return WithSlash(choices.storeFolder) + choices.databaseName + ".ydb";
}

std::optional<SetupEngineValues> ReadDatabaseEngineValues(ClientSetupData& client, const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (client.IsMounted() && SameFilePath(client.Mount().Status().path, path)) {
    return EngineValuesOf(client.ModelRef().store);
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  EngineData model;
  MountOptions options;
  options.applyCommits = client.autoCommit;
  std::string log;
  MountOutcome outcome;
  if (MountDatabaseFile(path, client.workstationName, model, options, log, outcome) <= 0) return std::nullopt;
  return EngineValuesOf(model.store);
}

void ReadServiceDatabase(SetupCurrentValues& current) {
  RegistryServer service;
  const int read = service.Read(".", 0, 0, 0);
  if (read != 1 && read != 2) return;
  current.serviceDatabaseDir = service.Settings().databaseDir;
  current.serviceDatabaseName = service.Settings().databaseName;
  current.serviceLogFolder = service.Settings().databaseLog;
}

void WelcomeNext(SetupChoices& choices, bool repairVisible, const std::string& dataFolder,
                 const SetupCurrentValues& current) {
  if (choices.repair || !repairVisible) {
    choices.runAs.account.clear();
    if (NamesServiceDatabase(current)) {
      choices.databaseName = current.serviceDatabaseName;
      choices.storeFolder = WithSlash(current.serviceDatabaseDir);
      choices.logFolder = current.serviceLogFolder;
    } else {
      choices.databaseName = "Store";
      choices.storeFolder = WithSlash(dataFolder) + "Store/";
    }
    if (choices.defaultDatabase.empty()) {
      choices.defaultDatabase = choices.storeFolder + choices.databaseName + ".ydb";
    }
    return;
  }
  choices.keepServices = choices.installationPresent;
  choices.logFolder = current.logFolder;
  // The engine's database before the one this console mounted: the store
  // page sets up the engine, and the console may have opened another file.
  if (NamesServiceDatabase(current)) {
    choices.storeFolder = WithSlash(current.serviceDatabaseDir);
    choices.databaseName = current.serviceDatabaseName;
    if (choices.logFolder.empty()) choices.logFolder = current.serviceLogFolder;
  } else if (!current.databasePath.empty()) {
    TakeDatabasePath(choices, current.databasePath);
  } else {
    TakeDatabasePath(choices, WithSlash(dataFolder) + "Store/" + kSetupProductTitle + ".ydb");
  }
  choices.runAs.account = current.engineAccount;
  choices.scanSleep = current.scanSleep;
  choices.perDeviceLog = current.perDeviceLog;
  choices.preferIPv6 = current.preferIPv6;
  choices.checkHosts = current.checkHosts;
  choices.backupEnable = current.backupEnable;
  choices.backupFolder = current.backupFolder;
  choices.backupCompress = current.backupCompress;
}

std::string DatabaseNameRefusal(const std::string& name) {
  if (name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos) return {};
  return "The database name \"" + name +
         "\" may not hold \"/\", \"\\\" or \"..\": the database and its commit file are kept in the database "
         "store, under this name";
}

std::optional<SetupRefusal> StorePageNext(SetupChoices& choices) {
  if (choices.databaseName.empty()) return SetupRefusal{"Please enter a name for the database", "DB_Name"};
  if (std::string refused = DatabaseNameRefusal(choices.databaseName); !refused.empty()) {
    return SetupRefusal{std::move(refused), "DB_Name"};
  }
  if (choices.storeFolder.empty()) return SetupRefusal{"Please select a folder for the database", "DB_MainDir"};
  if (choices.choice == 0) {
    if (choices.defaultDatabase.empty()) {
      choices.defaultDatabase = WithSlash(choices.storeFolder) + choices.databaseName + ".ydb";
    } else {
      choices.autoMount = true;
    }
  }
  if (choices.logFolder.empty()) choices.logFolder = choices.storeFolder;
  return std::nullopt;
}

std::optional<SetupRefusal> ServicePageNext(const SetupChoices& choices,
                                            const std::function<bool(const std::string&)>& accountExists) {
  if (choices.keepServices || choices.runAs.systemAccount) return std::nullopt;
  if (choices.runAs.account.empty()) {
    return SetupRefusal{std::string("Please provide a username for the ") + kSetupProductTitle + " Service",
                        "Run_Username"};
  }
  if (!accountExists(choices.runAs.account)) {
    return SetupRefusal{"The account '" + choices.runAs.account + "' does not exist on this machine", "Run_Username"};
  }
  return std::nullopt;
}

}  // namespace qv
