// CheckDatabaseFile: whether a file is a database that the console can
// mount, read before the console gives up the database it has mounted for
// it. It opens the file read-only as a mount does (the header and every
// table's newest descriptor, checked) and looks for the tracking table of
// one of the three format generations; it reads no record and writes
// nothing. A file that passes can still fail its mount (a damaged segment);
// one that fails would leave the console with nothing mounted.
//
// Any thread; each call uses an engine of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class FileSystem;

struct DatabaseFileCheck {
  // 1 a database; else the engine's open code (-25 to -30, or a descriptor
  // code) or kLoadNoTrackingTable.
  int32_t code = 0;
  // Why the file cannot be mounted ("the file is not a Quorvantis
  // database"); empty when it can.
  std::string reason;

  bool Mountable() const { return code > 0; }
};

// `fileSystem` null: the real one.
DatabaseFileCheck CheckDatabaseFile(const std::string& path, std::shared_ptr<FileSystem> fileSystem = nullptr);

}  // namespace qv
