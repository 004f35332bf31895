// The service commands: the console's view and actions of the two services
// (common/connectors/service_information.h), through the interface library
// bound from qvdiag's own folder, on this machine.
//
// qvdiag services status [--detailed]: polls both services once and prints
// "line=..." (the status line) and "control=N engine=N modes=N/N
// account=... backend=runner|systemd" (the state codes, the start-mode
// codes, the engine's run-as account, the service manager's backend).
//
// qvdiag services install|remove|start|stop [control|engine|both]
// [--account A --password-file F] [--program-folder DIR] [--no-grant]:
// runs the action and prints "result=N message=..." (N: 0 when the requests
// ran, -1 no library, -2 another server, -9999 an install that failed
// outright; the message is empty after success). The password comes from
// the first line of the file, never from the command line, and is stored
// nowhere. The program folder defaults to qvdiag's own. Exits 0 when the
// message is empty.
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "common/connectors/service_information.h"
#include "platform/data_folder.h"
#include "platform/service_manager.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

// The version word of the console machine: Windows 10.0.
constexpr uint32_t kVersionWord = 10 * 4096 + 0 * 16;

int Which(const std::string& text) {
  if (text == "control") return 0;
  if (text == "engine") return 1;
  if (text == "both") return -1;
  throw qvdiag::UsageError{"the service is control, engine or both, not " + text};
}

bool WaitForPolls(qv::ServiceInformation& information) {
  information.Refresh(-1, true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (information.HasPolledBoth()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int Status(qvdiag::ArgReader& reader) {
  const bool detailed = reader.TakeFlag("--detailed");
  reader.Done();
  qv::ServiceInformation information(qv::ProgramFolder().string() + "/", kVersionWord, true);
  if (!WaitForPolls(information)) {
    std::cerr << "qvdiag services: the services could not be polled\n";
    return 1;
  }
  qvdiag::FieldLine().Add("line", qv::ServiceStatusLine(information, detailed)).Print();
  qv::ServiceState& control = information.State(0);
  qv::ServiceState& engine = information.State(1);
  qvdiag::FieldLine()
      .Add("control", int(control.State()))
      .Add("engine", int(engine.State()))
      .Add("modes", std::to_string(int(control.StartMode())) + "/" + std::to_string(int(engine.StartMode())))
      .Add("account", engine.RunAsAccount())
      .Add("backend", qv::ChosenServiceBackend())
      .Print();
  return 0;
}

int Act(const std::string& action, qvdiag::ArgReader& reader) {
  std::string account;
  std::string passwordFile;
  std::string programFolder = qv::ProgramFolder().string() + "/";
  const bool hasAccount = reader.TakeOption("--account", account);
  const bool hasPassword = reader.TakeOption("--password-file", passwordFile);
  if (std::string folder; reader.TakeOption("--program-folder", folder)) {
    programFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  }
  const bool noGrant = reader.TakeFlag("--no-grant");
  const int which = reader.HasPositional() ? Which(reader.Positional("service")) : -1;
  reader.Done();
  if ((hasAccount || hasPassword) && action != "install") {
    throw qvdiag::UsageError{"--account and --password-file belong to install"};
  }
  if (hasAccount != hasPassword) throw qvdiag::UsageError{"--account and --password-file go together"};
  std::string password;
  if (hasPassword) {
    std::ifstream in(passwordFile);
    if (!in) {
      std::cerr << "qvdiag services: cannot read " << passwordFile << "\n";
      return 1;
    }
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
  }

  qv::ServiceInformation information(programFolder, kVersionWord, false);
  if (action == "install") {
    information.InstallServices(which, account, password, !noGrant);
  } else if (action == "remove") {
    information.RemoveServices(which);
  } else if (action == "start") {
    information.StartServices(which);
  } else {
    information.StopServices(which);
  }
  qvdiag::FieldLine().Add("result", information.LastAnswer()).Add("message", information.Message()).Print();
  return information.LastAnswer() == 0 && information.Message().empty() ? 0 : 1;
}

int Services(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string action = reader.Positional("action");
  if (action == "status") return Status(reader);
  if (action == "install" || action == "remove" || action == "start" || action == "stop") return Act(action, reader);
  throw qvdiag::UsageError{"unknown action " + action};
}

QVDIAG_COMMAND("services",
               "status [--detailed] | install|remove|start|stop [control|engine|both] [--account A --password-file F] "
               "[--program-folder DIR] [--no-grant]",
               Services);

}  // namespace
