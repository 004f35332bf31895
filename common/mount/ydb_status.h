// YDB_Status: what the console knows about the last mount of its database
// and the last change check: the database's identity, versions, status and
// mount flags, its server and file name, the mount log, the not-found note,
// the generation that the loader found, the code of the last mount, the
// last failure caught by the mount thread and the table indexes of the
// mount.
// The mount thread fills it; the user-interface thread derives from it the
// database's state code, its icon index in the console's image list and the
// warning texts that the main window and the preferences window show.
//
// The state questions also depend on whether a database is mounted and
// whether a mount is pending, which the mount object knows; they take that
// as a YDB_MountState.
//
// Thread-safety: a plain value without a lock; the mount object guards it
// (the thread writes it, the user-interface thread reads it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/model/database_file_look.h"
#include "platform/status.h"

namespace qv {

class YDB_DataBaseEngine;

struct YDB_MountState {
  bool mounted = false;
  bool pending = false;
};

class YDB_Status {
 public:
  // The database version that this program writes and reads.
  static constexpr uint32_t kCurrentVersion = 0x30008;
  // Written versions below this are not supported.
  static constexpr uint32_t kOldestVersion = 0x30000;
  // Or-ed into the status while the file cannot be reached; the whole
  // status when the engine has no summary of the file.
  static constexpr uint32_t kStatusUnreachable = 8;

  // State codes.
  static constexpr uint32_t kStateNone = 0;
  static constexpr uint32_t kStateFailed = 255;
  static constexpr uint32_t kStateReadOnly = 0xFFFF;
  static constexpr uint32_t kStateReady = 0x8000;

  // Icons of the console's image list.
  static constexpr int32_t kImageMounted = 43;
  static constexpr int32_t kImageNotMounted = 44;
  static constexpr int32_t kImagePending = 45;
  static constexpr int32_t kImageFailed = 46;

  // Mount results: the generation of the mounted database.
  static constexpr int32_t kGenerationCurrent = 1;
  static constexpr int32_t kGenerationPelmorik = 2;
  static constexpr int32_t kGenerationOld = 3;

  static constexpr const char* kNotFoundNote = "Database not found. ";

  // The tables whose indexes the last mount found, in their slot order.
  enum Table : std::size_t {
    kTrackingTable,
    kMetaTable,
    kDynamicDataTable,
    kDomainDataTable,
    kAuditTable,
    kPairTable,  // -1 when absent
    kPortTable,
    kMonitorTable,
    kResponseTable,
    kEventTable,
    kInformationTable,
    kSecurityTable,
    kTableCount
  };

  // Zeroes the record (as when it is made and when the database is
  // unmounted).
  void Clear() { *this = YDB_Status{}; }

  // Fills the record from the engine's summary of its file (none: the file
  // was not reached), the loader's mount result and the path of the mount
  // request (empty keeps the record's path). The engine may be null.
  void Fill(const YDB_DataBaseEngine* engine, int32_t mountResult, std::string_view path);

  // The product that the database's generation belongs to: "Quorvantis Pro",
  // "Pelmorik", "Quorvantis" or "Unknown host".
  std::string HostKindText() const;
  // The database was reached and is not of the current generation.
  bool IsOtherHost() const;

  // 0 nothing mounted, pending or wrong; 255 failed or unsupported; 0xFFFF
  // read-only (another generation, or a newer program needed); else 0x8000.
  uint32_t StateCode(YDB_MountState state) const;
  bool HasWarning(YDB_MountState state) const;
  // The warning items that apply, each followed by the separator, then the
  // not-found note; empty without a warning.
  std::string StateText(std::string_view separator, YDB_MountState state) const;
  int32_t StateImageIndex(YDB_MountState state) const;
  // The mounted data is no longer what the file at the path holds: the
  // database was moved away or cut short (databaseChange).
  bool DataGone() const;
  // Whether a commit file (primary or secondary) waits beside the database
  // of the record's path; false while a database is mounted or without a
  // path.
  bool CommitFilePending(YDB_MountState state) const;

  // ---- the record ----
  double databaseIdentity = 0.0;
  std::string server;    // "." for a database on this machine
  std::string fileName;  // without its ".ydb" extension
  std::string mountLog;
  std::string note;
  std::string folder;  // kept empty
  std::string path;    // of the last mount request, as given
  uint64_t newestHistoryLocator = 0;
  uint32_t newestHistorySize = 0;  // in words
  uint32_t writtenVersion = 0;
  uint32_t status = 0;
  uint32_t mountFlags = 0;
  uint32_t readVersion = 0;
  int32_t mountResult = 0;
  // The answer of the last mount as the thread got it: the generation, or
  // the loader's, the engine's or the mount's own negative code (mount result
  // above keeps 0 for a failed mount). 0 before the first mount.
  int32_t lastMountCode = 0;
  // The last exception that the mount thread caught (in a request, a read, a
  // mount, a history load or a pass), with its text; ok when none since the
  // last mount began.
  Status failure;
  bool statusNotZero = false;
  bool cacheOn = false;
  // Not of the current generation: the console treats the database as
  // read-only and refuses to commit changes to it.
  bool notCurrentGeneration = false;
  bool remoteServer = false;
  bool updateRequired = false;        // read version above the current one
  bool revisionNotSupported = false;  // written version below the oldest supported
  bool newerDatabase = false;         // written version above the current one
  bool olderDatabase = false;         // written version below the current one
  // What the last change check found at the path against the database
  // mounted: moved away, cut short (the mounted data is no longer the
  // file's; the state is failed), or replaced by another database (mounted
  // since; said until the next mount the user asks for). kSame otherwise.
  DatabaseFileState databaseChange = DatabaseFileState::kSame;
  std::array<int32_t, kTableCount> tableIndexes{};
};

}  // namespace qv
