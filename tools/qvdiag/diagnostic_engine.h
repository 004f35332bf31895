// DiagnosticEngine: the scanning engine of qvdiag's commands that work on a
// database they are given (scan-queue, scan-device --database, engine-save).
// Such a command needs no service settings (it reads them when there are
// some), its location (and so its log's name) is the database given, and
// the engine's status goes to a registry root of its own, a temporary
// folder removed with the object: the "\Service" status that a running
// engine shows and the next engine start's crash check reads is never
// written by a diagnosis.
//
// Used by one thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scanning_engine.h"

namespace qvdiag {

class DiagnosticEngine {
 public:
  // Throws what the engine's constructor throws (EngineFatalStop) and
  // std::runtime_error when no temporary folder can be made.
  explicit DiagnosticEngine(const std::string& database, qv::ScanningEngineSetup setup = {});
  ~DiagnosticEngine();
  DiagnosticEngine(const DiagnosticEngine&) = delete;
  DiagnosticEngine& operator=(const DiagnosticEngine&) = delete;

  qv::ScanningEngine& Engine() { return *engine_; }

 private:
  std::filesystem::path statusRoot_;
  std::unique_ptr<qv::ScanningEngine> engine_;
};

}  // namespace qvdiag
