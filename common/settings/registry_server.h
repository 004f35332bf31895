// RegistryServer: the service settings of one installation and the engine's
// status, as the shared registry key holds them.
//
// The settings live in the "\Service" subkey; a console saves the settings
// it changed to the "\Commit" subkey, which the engine merges value by value
// over "\Service" at the start of its cycle (Run with the commit pass: a
// value "\Commit" does not hold keeps the one "\Service" gave) and writes
// back to "\Service" at its end. Neither side takes the settings when the
// database identity stored beside them (YDB_ID) differs from the
// database's. The engine's status (Engine_Step, Engine_Progress,
// Engine_Time, Engine_Message) is read from "\Service" of the object's
// server, at most once every 10 seconds for the status text.
//
// Read result codes: 1 read (no YDB_ID value), 2 read (YDB_ID present), 252
// identity mismatch, 253 DatabaseName or DatabaseDir missing from
// "\Service" (a "\Commit" without them keeps the names in use), -1 key not
// opened, -2 server not reachable, -101 error while reading. Write: 1
// written, 0 never read (no finished Run), -998 no database name, -3 error
// while writing, or the open error.
//
// An object is used by one thread at a time (the console's user-interface
// thread or the engine's service thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/settings/registry_base.h"
#include "common/settings/service_settings.h"
#include "platform/date_time.h"

namespace qv {

class RegistryServer : public RegistryBase {
 public:
  using StatusClock = std::function<std::chrono::steady_clock::time_point()>;

  RegistryServer();
  ~RegistryServer() override;

  int Read(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh) override;
  // RegistryBase::Run; the settings it leaves are what WriteChanges
  // compares with.
  int Run(bool alsoCommit) override;
  // Every service setting back to its default (the flag is not used).
  void SetDefaults(int flag) override;
  // Writes the settings to the subkey of `mode` on the object's server,
  // creating it; `sleep` is stored as Engine_Sleep in mode 0. All values are
  // stored in one step: a reader sees the old set or the new one, and a
  // failed write leaves the subkey's previous set as it was (in "\Commit",
  // the changes still pending for the engine, other consoles' included).
  int Write(int mode, int sleep);
  // A console's Apply: writes to "\Commit" on the object's server only the
  // settings that differ from what this object last read (its last Run) or
  // last wrote there with WriteChanges, beside YDB_ID. Another console's
  // pending change of another setting stays in "\Commit"; one of the same
  // setting is replaced, the later write winning. Nothing changed: nothing
  // is written (1). Answers as Write.
  int WriteChanges();

  // Reads the engine status from "\Service" (creating the key when missing)
  // and answers the registry's YDB_ID text (empty when it cannot be read).
  std::string ReadEngineStatus();
  // "Scanning", "Preprocessing", "Processing data" or "Error: <step>E<code>",
  // followed by ". <message>" when there is one; empty while idle. Reads the
  // status first when it was never read or more than 10 whole seconds ago.
  std::string EngineStatusText();

  void SetDatabaseDir(std::string folder) { settings_.databaseDir = std::move(folder); }
  void SetDatabaseName(std::string name) { settings_.databaseName = std::move(name); }

  // The local machine's "\Service" key, left open for the caller (the setup
  // wizard writes values through OpenRegistry()); Close closes it.
  int OpenServiceKey(bool create);
  // Every value the subkey of `mode` holds on the object's server, as
  // stored (mode 1: what waits in "\Commit" for the engine's next cycle).
  // 1 read; -1 no such key; -2 server not reachable; -101 the key cannot be
  // read. `values` is empty unless 1.
  int ReadSubkeyValues(int mode, RegistryValues& values);
  int Close() { return CloseKey(0); }

  ServiceSettings& Settings() { return settings_; }
  const ServiceSettings& Settings() const { return settings_; }
  // Whether the last read found a YDB_ID value.
  bool HasIdentityValue() const { return hasIdentityValue_; }
  // Whether the last finished Run read the settings (1 or 2): a foreign
  // YDB_ID (252) or a key that names no database (253) leaves them unread.
  bool SettingsLoaded() const { return runState_ == 1 && (lastResult_ == 1 || lastResult_ == 2); }

  // The folders as last read, so that a changed folder that the engine has
  // not moved yet can be shown.
  const std::string& ReadDatabaseDir() const { return readDatabaseDir_; }
  const std::string& ReadBackupDir() const { return readBackupDir_; }
  const std::string& ReadDatabaseLog() const { return readDatabaseLog_; }
  const std::string& ReadDatabaseScript() const { return readDatabaseScript_; }

  int EngineStep() const { return engineStep_; }
  int EngineProgress() const { return engineProgress_; }
  DateTime EngineTime() const { return engineTime_; }
  const std::string& EngineMessage() const { return engineMessage_; }
  DateTime StatusReadTime() const { return statusReadTime_; }

  // The clock of the 10-second status cache (tests substitute their own).
  void SetStatusClock(StatusClock clock) { clock_ = std::move(clock); }

 protected:
  // The answers of a read that differ between the console's read and the
  // engine's, and the use bit of the values it takes.
  struct ReadCodes {
    int missingNames;      // DatabaseName or DatabaseDir missing
    int identityMismatch;  // YDB_ID differs from the identity given
    unsigned readBit;      // kValueConsoleRead or kValueEngineRead
  };
  // The read both sides share: names check, identity check, then the values
  // of `codes.readBit`; answers 1, 2, the codes above, the open error or -101.
  int ReadWithCodes(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh,
                    const ReadCodes& codes);
  // Reads every value of the settings table that the key holds and whose use
  // bits include `readBit` (kValueConsoleRead or kValueEngineRead), except
  // DatabaseName and DatabaseDir; applies the fix-ups. False, with the reason
  // logged, on a value of the wrong type.
  bool ReadSettingValues(const Registry& registry, int mode, unsigned readBit);
  // The values Write stores in `mode`.
  RegistryValues ValuesToWrite(int mode, int sleep);
  // The values of `values` that `read` does not hold as they are.
  static RegistryValues ChangedValues(const RegistryValues& values, const RegistryValues& read);

  ServiceSettings settings_;
  // The settings as the last Run left them or WriteChanges last wrote them:
  // what a console's Apply compares with.
  ServiceSettings committedFrom_;
  // The values "\Service" held when the last read of mode 0 succeeded
  // (nullopt after a failed one): what a write-back compares with.
  std::optional<RegistryValues> serviceRead_;
  // The values "\Commit" held when the last Run merged them (nullopt when
  // it merged none): the consoles' request the settings now carry.
  std::optional<RegistryValues> commitRead_;
  bool hasIdentityValue_ = false;
  std::string readDatabaseDir_;
  std::string readBackupDir_;
  std::string readDatabaseLog_;
  std::string readDatabaseScript_;

  int engineStep_ = 0;
  int engineProgress_ = 0;
  DateTime engineTime_;
  std::string engineMessage_;
  DateTime statusReadTime_;
  bool statusRead_ = false;
  std::chrono::steady_clock::time_point statusReadAt_{};
  StatusClock clock_;
};

}  // namespace qv
