// qvdiag info: what this installation looks like from here (the data folder,
// the program folder, the clock as the system stores it).
#include <filesystem>
#include <iostream>

#include "platform/data_folder.h"
#include "platform/date_time.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int Info(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  reader.Done();
  std::string error;
  const bool ready = qv::EnsureDataFolder(&error);
  const auto home = qv::DataFolder();
  qvdiag::FieldLine().Add("home", home.string()).Add("ready", (ready ? 1 : 0)).Print();
  if (!ready) std::cerr << "qvdiag info: " << error << "\n";
  qvdiag::FieldLine().Add("program", qv::ProgramFolder().string()).Print();
  const auto now = qv::DateTime::Now();
  qvdiag::FieldLine().Add("now", now.DateTimeText().value_or("?")).Add("days", now.Value()).Print();
  if (ready) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home, ec)) {
      qvdiag::FieldLine().Add("entry", entry.path().filename().string()).Print();
    }
  }
  return ready ? 0 : 1;
}

QVDIAG_COMMAND("info", "", Info);

}  // namespace
