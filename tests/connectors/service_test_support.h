// What the service tests of this folder share: a data folder with the plain
// runner forced, stand-in programs for the two services in a program folder,
// the processes they start ended by id at the end, and waiting helpers.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/connectors/interface_binder.h"
#include "common/connectors/service_information.h"
#include "tests/support/service_stand_ins.h"
#include "tests/support/temp_home.h"

namespace qv::test {

inline InterfaceLibraryLocation LibraryAt(const std::filesystem::path& path) {
  InterfaceLibraryLocation where;
  where.fileName = path.string();
  return where;
}

// Forces an environment variable for a test's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// Waits until each service has been polled after the caller's last action.
// A poll already running when asked may have started before that action,
// so two polls are awaited in turn: the second surely started afterwards.
inline bool SettleServices(ServiceInformation& information) {
  for (int poll = 0; poll < 2; ++poll) {
    const uint32_t control = information.State(0).PollCount();
    const uint32_t engine = information.State(1).PollCount();
    information.Refresh(-1, true);
    if (!WaitFor([&] {
          return information.State(0).PollCount() > control && information.State(1).PollCount() > engine;
        })) {
      return false;
    }
  }
  information.Refresh(-1, false);
  return true;
}

// A data folder with the runner forced and the two services' stand-ins in
// "<data folder>/bin/": the engine sleeps (one long cycle), the control
// service loops.
struct ServiceSandbox {
  TempHome home;
  ScopedEnv backend{"QUORVANTIS_SERVICE_BACKEND", "runner"};
  ServiceProcessEnder ender{{"QuorvantisController2", "QuorvantisEngine2"}};
  std::string programFolder;

  ServiceSandbox() {
    const std::filesystem::path bin = home.Path() / "bin";
    std::filesystem::create_directories(bin);
    StandInProgram(bin, "mosswick", "exec sleep 120");
    StandInProgram(bin, "hallowet", "while true; do sleep 1; done");
    programFolder = bin.string() + "/";
  }
};

}  // namespace qv::test
