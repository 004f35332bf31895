// What the batch worker and engine tests share: the real interface library
// bound by its path, the recorded machines (copied into a temporary folder,
// with answers and a share the fixtures lack), a loopback port that accepts
// nothing in time, and a wait for a worker's end.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/connectors/batch_thread.h"
#include "tests/support/silent_loopback_port.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {

inline InterfaceLibraryLocation Pernsoll() {
  InterfaceLibraryLocation where;
  where.fileName = QV_PERNSOLL_PATH;
  return where;
}

inline InterfaceLibraryLocation NoLibrary() {
  InterfaceLibraryLocation where;
  where.fileName = "/nonexistent/libpernsoll.so";
  return where;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::app);
  out << text;
}

// The fixture machines in a temporary data folder, named by
// QUORVANTIS_WMI_RECORDED, with a few answers more: pc1's Win32_Process
// Terminate answers 2, PauseService answers 2, and pc2 has one share.
class RecordedMachines {
 public:
  RecordedMachines()
      : folder_(home_.Path() / "machines"),
        recorded_("QUORVANTIS_WMI_RECORDED", (home_.Path() / "machines").string()) {
    CopyRecordedMachines(folder_);
    WriteText(folder_ / "pc1/root/cimv2/method-answers.mof",
              "\ninstance of __MethodCall {\n\t__CLASS = \"Win32_Process\";\n\t__METHOD = \"Terminate\";\n};\n"
              "instance of __PARAMETERS {\n\tReturnValue = 2;\n};\n"
              "instance of __MethodCall {\n\t__CLASS = \"Win32_BaseService\";\n\t__METHOD = \"PauseService\";\n};\n"
              "instance of __PARAMETERS {\n\tReturnValue = 2;\n};\n");
    WriteText(folder_ / "pc2/root/cimv2/Win32_Share.mof",
              "instance of Win32_Share {\n\tName = \"ADMIN$\";\n\tPath = \"C:\\\\WINDOWS\";\n\tType = 2147483648;\n};\n");
  }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  TempHome home_;
  std::filesystem::path folder_;
  ScopedVariable recorded_;
};


}  // namespace qv::test
