// LookAtDatabaseFile: whether the database a model was read from is still
// the file at its path. A console commits against the database it mounted;
// a database moved away, replaced by another one (another identity at the
// path) or cut short while mounted must not take the console's changes nor
// be shown as ready with the data read before.
//
// It reads the file's header (docs/database_format.md): the signature at 56,
// the identity at 120 and the newest-descriptor offsets at 768, the used
// bytes of the descriptor furthest into the file, and the file's size. It
// never writes.
//
// The file is reached once (ReachDatabaseFile), as the database engine
// reaches the file it mounts, and every question is asked of that one open
// file: below the data folder, its folder part by part and its name in that
// folder held open, a link on the way or at the name followed only when root
// or this program's account owns it (trusted_link.h); another account's
// link there is not the database. Any thread; the file is opened through
// the given seam and closed before it answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qv {

enum class DatabaseFileState {
  kSame,        // the file at the path is the database, whole as far as its header says
  kMoved,       // nothing at the path: the database was moved away or deleted
  kReplaced,    // a database of another identity (or no database at all) at the path
  kDamaged,     // the database, cut short: shorter than its header or than its newest records
  kUnreadable,  // the path could not be opened or read for another reason
};

struct DatabaseFileLook {
  DatabaseFileState state = DatabaseFileState::kSame;
  std::uint64_t identity = 0;  // the identity the file's header names; 0 when none was read
  std::string reason;          // the system's reason for kUnreadable; empty otherwise
};

// The database file at `path`, opened for reading as the header says:
// kNotFound when it (or its folder) is not there, kNotRegularFile for
// anything but a file at the name, kPermission for a link on the way or at
// the name that another account owns.
Result<std::unique_ptr<File>> ReachDatabaseFile(FileSystem& fileSystem, const std::string& path);
// Looks at the file at `path` (ReachDatabaseFile) as the database whose
// identity is `identity` (the 64-bit image of the header's f64; 0 accepts
// any database).
DatabaseFileLook LookAtDatabaseFile(FileSystem& fileSystem, const std::string& path, std::uint64_t identity);
// The same look at a file open already (the one found at the path).
DatabaseFileLook LookAtDatabaseFile(File& file, std::uint64_t identity);

// What the state says to a person: "The database was moved away",
// "The database was replaced by another one", "The database is damaged",
// "The database could not be read"; empty for kSame.
std::string_view DatabaseFileStateText(DatabaseFileState state);

}  // namespace qv
