// EngineRegistryServer: the engine's side of the service settings and its
// status in the registry store.
//
// It is the RegistryServer whose Read is the engine's own read
// (ReadEngineSettings): the same names and identity checks as the console's,
// but a missing DatabaseName or DatabaseDir answers -3 (the console's 253)
// and a YDB_ID that differs from the database's identity answers -4 (the
// console's 252), and it takes the values the engine reads
// (Engine_MaxScanTimeMinutes among them). The "\Commit" pass merges value
// by value: a value "\Commit" does not hold (the names and the scan stamps
// included) keeps what "\Service" gave, and a missing BackupDir leaves the
// setting as it was in "\Service" too.
//
// The status writers open "\Service" of the local store each time and store
// their values in one locked write, so a console reads a whole status or the
// previous one. ExportRegistryBackup writes the installation's keys as a
// registry export file (docs/registry_store.md).
//
// Used by the engine's service thread only (one thread at a time).
#pragma once

#include <cstdint>
#include <string>

#include "common/settings/registry_server.h"

namespace qv {

inline constexpr const char* kRegistryExportFileName = "Quorvantis Pro_x86.reg";
inline constexpr const char* kRegistryExport64FileName = "Quorvantis Pro_x64.reg";

class EngineRegistryServer : public RegistryServer {
 public:
  EngineRegistryServer();

  // The engine's read of `mode` ("\Service" 0, "\Commit" 1): 1 read (no
  // YDB_ID), 2 read (YDB_ID present), -3 names missing, -4 identity
  // mismatch, -1 key not opened, -2 server not reachable, -101 read error.
  int Read(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh) override;
  int ReadEngineSettings(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh) {
    return Read(server, mode, identityLow, identityHigh);
  }
  // Why the last read answered below 0, as the store said it (the key or
  // file named, and what stands there); empty after a read that worked.
  const std::string& ReadFailure() const { return readFailure_; }

  // Writes the settings into the local "\Service" (mode 0, with Engine_Sleep
  // = idleMinutes) or "\Commit" (mode 1), LastBackupDate included: 1; 0 never
  // read; -998 no database name; -3 the store refused the write (the key's
  // previous set stays whole); or the open error. In "\Service", after a
  // successful read, only the values that differ from what the read found
  // (or the last write-back wrote) are stored; the others keep what the key
  // holds now.
  int WriteEngineSettings(int mode, int idleMinutes);
  // Writes DatabaseDir, DatabaseScript, DatabaseLog, BackupDir and
  // DatabaseName into "\Commit", so that a console's pending folder change is
  // replaced by the folders in use: 1, the open result, or -3. These values
  // count as the engine's own: they do not keep ClearAppliedCommit from
  // clearing the key.
  int WriteFolderSettings();
  // Stores one folder value ("DatabaseDir", "DatabaseLog" or
  // "DatabaseScript") as the settings hold it into "\Service" at once, for
  // a folder whose files the cycle has just moved: the next cycle starts
  // from the folder the files are in, also when this one dies before its
  // write-back. 1; 0 for a name the settings do not write; the open
  // result; or -3.
  int RecordMovedFolder(const char* name);
  // Once the merged settings are in "\Service", empties "\Commit" in one
  // locked step, but only while it holds exactly what the cycle merged (and
  // WriteFolderSettings wrote): a request the engine has applied is never
  // applied again, and one a console saved since stays for the next cycle.
  // 1 cleared; 0 nothing merged this cycle, or "\Commit" changed since; -3
  // the write failed; or the open result.
  int ClearAppliedCommit();
  // Keeps the merged "\Commit" for the next cycle: ClearAppliedCommit then
  // clears nothing (the cycle could not act on the request).
  void KeepCommitRequest() { commitRead_.reset(); }

  // Engine_Step, Engine_Progress, Engine_Time (now) and TimeTag_StartScan in
  // one write to "\Service": 1, or -2 when nothing could be written.
  int SetEngineStatus(int step, int progress);
  // Engine_Message: 1, or -1 when it could not be written.
  int SetEngineMessage(const std::string& text);
  // Why the last write-back or status write that failed was refused, as
  // the store says it (the file it refused named); empty when none failed.
  const std::string& LastWriteError() const { return lastWriteError_; }

  // Writes every key and value below "\Software\KX Software" of the local
  // store to "<folder>Quorvantis Pro_x86.reg" (temporary file, then rename)
  // and removes "<folder>Quorvantis Pro_x64.reg" (that view does not exist
  // here). 1, or -1 when the file could not be written. With `heldFolder`
  // (the folder, opened by the caller) both are done in that folder by its
  // descriptor, whatever happens to the path meanwhile.
  int ExportRegistryBackup(const std::string& folder, int heldFolder = -1);

 private:
  // Opens the local "\Service" key for writing; false when it cannot.
  bool OpenLocalService();

  std::string readFailure_;
  std::string lastWriteError_;
};

}  // namespace qv
