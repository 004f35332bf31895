#include "engine/cycle/engine_host.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "engine/core/engine_fatal_stop.h"
#include "engine/cycle/default_cycle_stages.h"
#include "engine/host/engine_lock.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"

namespace qv {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

// Blocks the stop signals in this thread (and the threads it starts) and
// logs each one from a thread that waits for them; the cycle runs on.
void WatchStopSignals(const SyslogWriter& syslog) {
  const sigset_t set = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([&syslog, set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      syslog.Write(SyslogSeverity::kNotice, std::string("Stop requested (") + sigabbrev_np(signal) +
                                                "): the running scan cycle ends first");
    }
  }).detach();
}

}  // namespace

int RunEngineHost() {
  ScanningEngineSetup setup;
  setup.stages = DefaultCycleStages();
  return RunEngineHost(std::move(setup));
}

int RunEngineHost(ScanningEngineSetup setup) {
  static const SyslogWriter syslog("mosswick");
  setup.syslog = &syslog;

  std::string error;
  if (!EnsureDataFolder(&error)) {
    syslog.Write(SyslogSeverity::kError, "The data folder cannot be used: " + error);
    return kEngineExitFatal;
  }
  const std::string lockPath = EngineLockPath();
  auto lock = TakeEngineLock();
  if (!lock) {
    const bool busy = lock.GetStatus().Code() == StatusCode::kBusy;
    syslog.Write(SyslogSeverity::kError, busy ? "Another engine is running a scan cycle (" + lockPath + ")"
                                              : "The engine lock cannot be taken: " + lock.GetStatus().Text());
    return busy ? kEngineExitAnotherEngine : kEngineExitFatal;
  }
  WatchStopSignals(syslog);

  int status = kEngineExitClean;
  try {
    ScanningEngine engine(std::move(setup));
    engine.RunScanCycle();
    syslog.Write(SyslogSeverity::kInfo, "Scan cycle complete (code 0)");
  } catch (const EngineFatalStop& stop) {
    status = EngineExitStatus(stop.code);
    syslog.Write(SyslogSeverity::kError, "Scan cycle stopped (code " + std::to_string(stop.code) + ", exit status " +
                                             std::to_string(status) + ")" +
                                             (stop.reason.empty() ? "" : ": " + stop.reason));
  } catch (const std::exception& exception) {
    status = kEngineExitException;
    syslog.Write(SyslogSeverity::kError, std::string("Scan cycle ended by an exception: ") + exception.what());
  } catch (...) {
    status = kEngineExitException;
    syslog.Write(SyslogSeverity::kError, "Scan cycle ended by an unknown exception");
  }
  return status;
}

}  // namespace qv
