// The end of a commit file: checked by an appender before it adds a record,
// cut back when a write never finished, and the bytes of a damaged file kept
// for the administrator.
//
// A record is written with one write and flushed before the console is told
// it was written, so after a power cut (or a writer killed in mid-write) at
// most the record that was being written is missing or damaged: a head cut
// short, a payload that runs past the end, or zeros where the disk kept the
// file's new size but not its bytes. Appending after such a tail would make
// every later record unreadable, or, worse, part of the damaged record's
// payload. So an appender that holds the file's lock first walks the records
// it does not know yet (RepairCommitFileTail) and, when the file does not end
// after a whole record, moves the bytes from the damage on into a file of
// their own beside it (KeepDamagedCommitBytes) and cuts the file back to the
// end of its last whole record. Those bytes were never a record that any
// console was told was written.
//
// The walk starts where this process last saw the file end, when the file
// is still the same file (device, inode and the head of the last record it
// knows, read again), so a console that appends record by record reads each
// record once; any other file is walked from its start.
//
// Safe from any thread; the memory of file ends is shared under a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/model/commit_file_reader.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

// A damaged tail that an appender cut away.
struct CommitTailRepair {
  CommitFileDamage damage;  // where the cut was made, the bytes cut and why
  std::string keptAs;       // the file that holds the bytes cut away
};

// Makes the commit file at `path`, which `locked` holds open under the
// commit lock, end after a whole record (see above). nullopt when it already
// did; the repair when a damaged tail was cut away. A failure (the file could
// not be read, the bytes could not be kept, the cut failed) leaves the file
// as it was and says why; the caller then must not append.
Result<std::optional<CommitTailRepair>> RepairCommitFileTail(const std::shared_ptr<FileSystem>& fileSystem,
                                                             File& locked, const std::string& path);

// Notes that `record` (head and payload) was appended at `offset` of the
// file at `path` while the lock was held, so the next check starts after it.
void NoteCommitAppend(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> record);

// "<path without .bdat>_damaged_<n>.bdat" (".bdat" is added to a path
// without it).
std::string DamagedCommitFileName(const std::string& path, int number);

// Writes `bytes` to the first free DamagedCommitFileName of `path` (numbers
// from 1), flushed, with the mode of commit files; the name written.
Result<std::string> KeepDamagedCommitBytes(const std::shared_ptr<FileSystem>& fileSystem, const std::string& path,
                                           std::span<const std::uint8_t> bytes);

// "<path without .bdat>_foreign_<n>.bdat": records made against another
// database than the one beside them.
std::string ForeignCommitFileName(const std::string& path, int number);

// Writes `bytes` to the first free ForeignCommitFileName of `path`, as
// KeepDamagedCommitBytes writes its copy; the name written.
Result<std::string> KeepForeignCommitBytes(const std::shared_ptr<FileSystem>& fileSystem, const std::string& path,
                                           std::span<const std::uint8_t> bytes);

}  // namespace qv
