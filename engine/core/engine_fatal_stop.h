// How the engine process ends early, and the exit status of each ending.
//
// A fatal log line (a negative code, engine_log.h) and the cycle's own
// early ends (-2000, -2001, -2039, -2666) throw EngineFatalStop; the host
// (engine_host.h) catches it outside the cycle and ends the process with the
// status below. The type derives from nothing, so no handler of the cycle
// that catches std::exception can swallow it.
//
// Plain values and pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct EngineFatalStop {
  int32_t code = 0;
  bool statusWritten = false;  // (-1, code) and the line's text are in the store
  // Why, where no status says it (the service settings that cannot be read:
  // the store's words, naming the key or file): the host logs it with the
  // code.
  std::string reason = {};
};

// The codes that end the process without a status.
inline constexpr int32_t kExitSettingsUnreadable = -2000;
// The settings could not be written back at the end of the cycle (the
// store refused the write): a registry failure as -2000 is.
inline constexpr int32_t kExitSettingsUnwritable = -2002;
inline constexpr int32_t kExitServerProbeFailed = -2001;
inline constexpr int32_t kExitUnrecoverableCycle = -2039;
inline constexpr int32_t kExitMountAnsweredZero = -2666;
inline constexpr int32_t kExitEmptyDatabaseFile = -2665;

// Exit statuses of mosswick.
inline constexpr int kEngineExitClean = 0;
inline constexpr int kEngineExitFatal = 1;
inline constexpr int kEngineExitException = 2;
inline constexpr int kEngineExitSettings = 10;
inline constexpr int kEngineExitServerProbe = 11;
inline constexpr int kEngineExitUnrecoverable = 12;
inline constexpr int kEngineExitMountZero = 13;
inline constexpr int kEngineExitAnotherEngine = 14;

// The exit status of a fatal stop with `code`.
constexpr int EngineExitStatus(int32_t code) {
  switch (code) {
    case kExitSettingsUnreadable:
    case kExitSettingsUnwritable:
      return kEngineExitSettings;
    case kExitServerProbeFailed:
      return kEngineExitServerProbe;
    case kExitUnrecoverableCycle:
      return kEngineExitUnrecoverable;
    case kExitMountAnsweredZero:
      return kEngineExitMountZero;
    default:
      return code == 0 ? kEngineExitClean : kEngineExitFatal;
  }
}

}  // namespace qv
