// RegistryBase: access to the system's registry key, shared by the service
// settings object (RegistryServer) and the console's settings opener
// (RegistryClient).
//
// The key is "\Software\KX Software\Quorvantis Pro" plus a subkey ("\Service"
// for mode 0, "\Commit" for mode 1) in the registry of the local machine or,
// through the registry store's machine table, of another machine. When a key
// is not found there, the same path under "\Software\wow6432node\" is tried;
// once that works for a server the object goes straight to it for that
// server. Every open and close is written to a text log (lines ending in
// "\r\n") that the console can show after a failed read.
//
// Run reads the settings: defaults first, then mode 0, and, when asked and
// mode 0 succeeded, mode 1 over it. Read and SetDefaults are the derived
// classes' (the engine supplies its own Read).
//
// An object is used by one thread at a time; every call opens and closes the
// key again, except where a derived class keeps it open for its caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/base/time_tag.h"
#include "platform/registry.h"

namespace qv {

inline constexpr std::string_view kRegistrySoftwarePath = "\\Software\\";
inline constexpr std::string_view kRegistryWow64Path = "\\Software\\wow6432node\\";
inline constexpr std::string_view kRegistryCompanyKey = "KX Software";
inline constexpr std::string_view kRegistryProductKey = "Quorvantis Pro";

class RegistryBase {
 public:
  RegistryBase();
  virtual ~RegistryBase();
  RegistryBase(const RegistryBase&) = delete;
  RegistryBase& operator=(const RegistryBase&) = delete;

  // Empties the log, sets the defaults, reads mode 0 and, when `alsoCommit`
  // and that answered above 0, mode 1 over it (a mode-1 answer below -99
  // becomes the result minus 100, and the commit pass is stamped). Answers
  // and remembers the mode-0 result.
  virtual int Run(bool alsoCommit);
  virtual int Read(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh) = 0;
  virtual void SetDefaults(int flag) = 0;

  // Opens the key of `mode` (or `subkey` when given, a path below
  // "\Software\KX Software") on `server` ("" or "." the local machine).
  // 1 opened; -1 not opened; -2 the server's registry is not reachable.
  int OpenKey(const std::string& server, int mode, const std::optional<std::string>& subkey, bool create);
  // Closes the open key (if any), logs it and answers `value` unchanged.
  int CloseKey(int value);

  // 1 once a Run has finished; 0 before and while one runs.
  int RunState() const { return runState_; }
  bool Uses64BitPath() const { return wow64Path_; }
  int LastResult() const { return lastResult_; }

  void SetIdentity(uint32_t low, uint32_t high) {
    identityLow_ = low;
    identityHigh_ = high;
  }
  uint32_t IdentityLow() const { return identityLow_; }
  uint32_t IdentityHigh() const { return identityHigh_; }
  uint64_t Identity() const { return (static_cast<uint64_t>(identityHigh_) << 32) | identityLow_; }

  TimeTag StartScan() const { return startScan_; }
  void SetStartScan(TimeTag tag) { startScan_ = tag; }
  TimeTag EndScan() const { return endScan_; }
  TimeTag LastRun() const { return lastRun_; }

  const std::string& ProductKey() const { return productKey_; }
  const std::string& Server() const { return server_; }
  void SetServer(std::string server) { server_ = std::move(server); }
  const std::string& Log() const { return log_; }
  // The key path opened last ("Registry path").
  const std::string& KeyPath() const { return keyPath_; }
  const std::string& OpenedServer() const { return openedServer_; }

  // The open registry object, or nullptr.
  Registry* OpenRegistry() { return registry_.get(); }

  // Where the local machine's registry lives for this object (tools and
  // tests); by default the store under the data folder.
  void SetLocalRegistryRoot(std::filesystem::path root) { localRoot_ = std::move(root); }

 protected:
  void AppendLog(std::string_view line);

  int runState_ = 0;
  bool wow64Path_ = false;
  int lastResult_ = 0;
  uint32_t identityLow_ = 0;
  uint32_t identityHigh_ = 0;
  TimeTag startScan_;
  TimeTag endScan_;
  TimeTag lastRun_;
  std::string productKey_;
  std::string server_;
  std::string log_;
  bool create_ = false;
  std::string commitSubkey_;
  std::string serviceSubkey_;
  std::string keyPath_;
  std::unique_ptr<Registry> registry_;
  std::string openedServer_;
  bool hasOpened_ = false;
  std::optional<std::filesystem::path> localRoot_;
};

}  // namespace qv
