#include "engine/cycle/default_cycle_stages.h"
#include "tools/qvdiag/diagnostic_engine.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qvdiag {
namespace {

std::filesystem::path MakeStatusRoot() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "qvdiag-status-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder for the engine status: " +
                             std::string(std::strerror(errno)));
  }
  return pattern;
}

}  // namespace

DiagnosticEngine::DiagnosticEngine(const std::string& database, qv::ScanningEngineSetup setup)
    : statusRoot_(MakeStatusRoot()) {
  // A setup without stages runs the real ones.
  if (!setup.stages.mount) setup.stages = qv::DefaultCycleStages();
  setup.settingsRequired = false;
  setup.databasePath = database;
  setup.statusRoot = statusRoot_;
  try {
    engine_ = std::make_unique<qv::ScanningEngine>(std::move(setup));
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove_all(statusRoot_, ignored);
    throw;
  }
}

DiagnosticEngine::~DiagnosticEngine() {
  engine_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(statusRoot_, ignored);
}

}  // namespace qvdiag
