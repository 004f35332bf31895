// qvdiag setup-commit: the setup wizard's Finish page without a window
// (console/setup/setup_commit.h), over the console's settings object, the
// engine option pages and this machine's service manager.
//
// qvdiag setup-commit --choice 0|1 [--repair] [--no-apply] --store DIR
// --name N [--log DIR --sleep M --hosts 0|1 --ipv6 0|1 --per-device-log
// 0|1 --backup 0|1 --backup-dir DIR --compress 0|1] [--keep-services |
// --account A | --system-account] [--no-start] [--program-folder DIR]
//
// Prints "log=LINE" per line of the completion log, then "failed=0|1
// complete=0|1". The program folder (where mosswick, hallowet and the units
// lie) defaults to qvdiag's own. Whether an installation is present is read
// as the wizard reads it (the console's "SetupTime" and the system's key).
// Exits 0 unless the run failed.
#include <iostream>
#include <string>

#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/setup/setup_commit.h"
#include "console/setup/setup_model_pages.h"
#include "platform/data_folder.h"
#include "platform/machine_name.h"
#include "platform/registry.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

bool TakeSwitch(qvdiag::ArgReader& reader, const char* name, bool fallback) {
  std::string text;
  if (!reader.TakeOption(name, text)) return fallback;
  if (text != "0" && text != "1") throw qvdiag::UsageError{std::string(name) + " is 0 or 1, not " + text};
  return text == "1";
}

int SetupCommitCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  qv::SetupChoices choices;
  std::string text;
  if (!reader.TakeOption("--choice", text) || (text != "0" && text != "1")) {
    throw qvdiag::UsageError{"--choice 0 or 1 is required"};
  }
  choices.choice = text == "1" ? 1 : 0;
  choices.repair = reader.TakeFlag("--repair");
  choices.apply = !reader.TakeFlag("--no-apply");
  if (!reader.TakeOption("--store", choices.storeFolder)) throw qvdiag::UsageError{"--store DIR is required"};
  if (!reader.TakeOption("--name", choices.databaseName)) throw qvdiag::UsageError{"--name N is required"};
  reader.TakeOption("--log", choices.logFolder);
  if (reader.TakeOption("--sleep", text)) {
    const long long sleep = qvdiag::ParseInteger(text, "--sleep");
    if (sleep < 1 || sleep > 45) throw qvdiag::UsageError{"--sleep is 1 to 45 minutes"};
    choices.scanSleep = static_cast<int>(sleep);
  }
  choices.checkHosts = TakeSwitch(reader, "--hosts", false);
  choices.preferIPv6 = TakeSwitch(reader, "--ipv6", false);
  choices.perDeviceLog = TakeSwitch(reader, "--per-device-log", true);
  choices.backupEnable = TakeSwitch(reader, "--backup", true);
  choices.backupFolder = (qv::DataFolder() / "backup").string();
  reader.TakeOption("--backup-dir", choices.backupFolder);
  choices.backupCompress = TakeSwitch(reader, "--compress", true);
  choices.keepServices = reader.TakeFlag("--keep-services");
  const bool hasAccount = reader.TakeOption("--account", choices.runAs.account);
  choices.runAs.systemAccount = reader.TakeFlag("--system-account");
  if (int(choices.keepServices) + int(hasAccount) + int(choices.runAs.systemAccount) > 1) {
    throw qvdiag::UsageError{"--keep-services, --account and --system-account exclude each other"};
  }
  if (!choices.keepServices && !hasAccount && !choices.runAs.systemAccount) choices.runAs.account = "quorvantis";
  choices.startService = !reader.TakeFlag("--no-start");
  std::string programFolder = qv::ProgramFolder().string();
  reader.TakeOption("--program-folder", programFolder);
  reader.Done();
  if (choices.logFolder.empty()) choices.logFolder = choices.storeFolder;
  choices.defaultDatabase = choices.storeFolder + "/" + choices.databaseName + ".ydb";

  qv::InstallRegistrySettings();
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData client(nullptr, options);
  choices.installationPresent =
      client.setupTime.Value() != 0 &&
      qv::Registry().KeyExists("\\Software\\KX Software\\Quorvantis Pro");
  const std::shared_ptr<qv::ServiceManager> services = qv::CreateServiceManager();
  qv::ModelSetupPages pages(client);
  qv::SetupCommitSeams seams;
  seams.client = &client;
  seams.services = services.get();
  seams.pages = &pages;
  seams.grant = qv::InterfaceLibraryRightGrant();
  seams.programFolder = programFolder + (programFolder.ends_with("/") ? "" : "/");
  seams.machineName = qv::LocalMachineName();
  qv::SetupCommit commit(choices, seams);
  commit.Run();
  for (const std::string& line : commit.Log()) qvdiag::FieldLine().Add("log", line).Print();
  qvdiag::FieldLine().Add("failed", commit.Failed() ? 1 : 0).Add("complete", commit.Complete() ? 1 : 0).Print();
  return commit.Failed() ? 1 : 0;
}

const qvdiag::Registrar kSetupCommit(
    "setup-commit",
    "--choice 0|1 [--repair] [--no-apply] --store DIR --name N [--log DIR --sleep M --hosts 0|1 --ipv6 0|1 "
    "--per-device-log 0|1 --backup 0|1 --backup-dir DIR --compress 0|1] [--keep-services | --account A | "
    "--system-account] [--no-start] [--program-folder DIR]",
    SetupCommitCommand);

}  // namespace
