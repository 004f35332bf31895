// qvdiag info: what this installation looks like from here (the data folder,
// the program folder, the clock as the system stores it).
#include <filesystem>
#include <iostream>

#include "platform/data_folder.h"
#include "platform/date_time.h"
#include "tools/qvdiag/command_registry.h"

namespace {

int Info(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  reader.Done();
  std::string error;
  const bool ready = qv::EnsureDataFolder(&error);
  const auto home = qv::DataFolder();
  std::cout << "home=" << home.string() << " ready=" << (ready ? 1 : 0) << "\n";
  if (!ready) std::cerr << "qvdiag info: " << error << "\n";
  std::cout << "program=" << qv::ProgramFolder().string() << "\n";
  const auto now = qv::DateTime::Now();
  std::cout << "now=" << now.DateTimeText().value_or("?") << " days=" << now.Value() << "\n";
  if (ready) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home, ec)) {
      std::cout << "entry=" << entry.path().filename().string() << "\n";
    }
  }
  return ready ? 0 : 1;
}

QVDIAG_COMMAND("info", "", Info);

}  // namespace
