// The commit applier: reads the pending commit files of a database and
// applies every commit record (commit_record.h, docs/commit_files.md) to a
// model, so that changes the engine has not yet saved into the database show
// in every console. The console applies the files to every freshly mounted
// model; the engine's own variant (which also renames and deletes the files)
// applies the image it took over with ApplyImage.
//
// The applier only reads: it never renames, truncates or deletes a file. It
// applies a snapshot: the bytes present when the file's size was taken. Files
// are read through the commit-file reader (commit_file_reader.h): in bounded
// chunks, never blocking on a named pipe or device at the path, and a file
// larger than kCommitFileSizeLimit is refused (kCommitApplyTooLarge) without
// being read, so a mount goes on without it. A read that fails part-way
// answers kCommitApplyReadFailed; the whole records before it stay applied.
// Why a file could not be opened or read is kept in Failure().
//
// A file whose bytes from some offset on are not records (a record cut
// short, or the zeros a power cut leaves of pages that never reached the
// disk) answers kCommitApplyTruncated: the whole records before that offset
// are applied, nothing after it (bytes that are no record are never taken
// for one), and Damage() says where the damage starts, how many bytes it
// holds and what stands there; the log gets the same.
//
// Every record's payload is applied from the fixed size of its kind: a
// record that declares fewer bytes is skipped with a log note, and of a
// longer one only the first bytes of that size are used. The bytes after
// them may hold a field mark (commit_field_mark.h): a record of a kind that
// carries a whole record or a slice of one, with a valid mark, gives the
// record it finds only the marked fields; a record it creates takes the
// whole payload. A damaged mark is noted and the record applies whole, as
// a reader that knows no marks applies it. An id list ("DD_Monitor",
// "DWG_Monitor", "MonResPair") may instead hold an id delta
// (commit_id_delta.h): the ids the console added and removed are applied
// against the lists the model holds, the payload's lists stay unread; a
// damaged delta (the delta's head or an entry out of shape, an id outside
// 1 to 32767) is not applied at all: the lists stay as held, never replaced
// by the payload's stale copy, and the warning handler hears it. Records from a
// sender that the receiving model's write-access policy refuses are skipped
// with a note. A run of records from one sender (one console's change,
// written in a row) is judged by the policy as it stood before the run, so
// a change of the list or the mode lands whole even where it changes the
// sender's own access; the records of the next sender are judged by what
// the run left.
//
// A record behind a "_Database" record (commit_database_identity.h) was made
// against the database that record names: when the model knows its own
// database's identity and that is another, the record is not applied; it is
// noted and listed in Foreign(), with the bytes of both records, so the
// engine can keep them aside. A record without one applies as before.
//
// Creation collisions: a record that creates a monitor or response
// (revision 1) or a login (database locator 0) for an id that a different
// sender already created in the same pending files means that two consoles
// took the same new id at once and one creation overwrote the other. The
// applier still applies the records in file order, and reports each such
// pair through the collision handler.
//
// One CommitApplier serves one model on one thread (the mount thread, or
// the engine's service thread); it is not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/model/commit_field_mark.h"
#include "common/model/commit_id_delta.h"
#include "common/model/commit_file_reader.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

struct CommitRecordView;
class EngineData;

// Result codes of applying one file.
inline constexpr int kCommitApplyMissing = 0;     // missing, or could not be opened
inline constexpr int kCommitApplyComplete = 1;    // the file ended exactly after a record
inline constexpr int kCommitApplyTruncated = 250; // a record head or payload ran past the end
inline constexpr int kCommitApplyTooLarge = 251;  // larger than kCommitFileSizeLimit: not read
inline constexpr int kCommitApplyReadFailed = 252;
inline constexpr int kCommitApplyTooShort = 253;  // fewer than 49 bytes: no record
inline constexpr int kCommitApplySeekFailed = 254;

inline constexpr std::size_t kCommitFileMinimumSize = 49;

struct CommitCollision {
  std::string kind;  // "Monitor", "Response" or "_Login"
  std::int32_t id = 0;
  std::string firstSender;   // created the id first
  std::string secondSender;  // created it again
};
using CommitCollisionHandler = std::function<void(const CommitCollision&)>;

// A record made against another database than the model's, not applied.
struct CommitForeignRecord {
  std::uint64_t offset = 0;  // of its "_Database" record in the file
  std::uint64_t bytes = 0;   // of both records
  std::string kind;
  std::string sender;
  std::uint64_t identity = 0;  // the database it was made against
};

// Hears a line of text on a record applied otherwise than the console meant:
// a damaged field mark makes the record apply whole, so a stale copy of a
// field overwrites what another console changed; a damaged id delta leaves
// the lists without the console's change.
using CommitWarningHandler = std::function<void(const std::string&)>;

class CommitApplier {
 public:
  // log: the text the notes are appended to, or null for none.
  explicit CommitApplier(EngineData& model, std::string* log = nullptr);

  void SetCollisionHandler(CommitCollisionHandler handler) { onCollision_ = std::move(handler); }
  void SetWarningHandler(CommitWarningHandler handler) { onWarning_ = std::move(handler); }

  // Where the files are read; the real file system unless set.
  void SetFileSystem(std::shared_ptr<FileSystem> fileSystem) { fileSystem_ = std::move(fileSystem); }

  // Applies one commit file; answers one of the kCommitApply codes.
  int ApplyFile(const std::string& path);
  // Applies the records of a file image; kCommitApplyComplete,
  // kCommitApplyTruncated, or kCommitApplyTooShort for fewer than 49 bytes.
  int ApplyImage(std::span<const std::uint8_t> image);
  // The pending files of the model's location, as ApplyCommitFile below.
  int ApplyPending(bool secondaryFirst);

  // Why the last file could not be opened or read; ok when it could.
  const Status& Failure() const { return failure_; }
  // The damage of the last file or image applied; nullopt when it held
  // nothing but whole records.
  const std::optional<CommitFileDamage>& Damage() const { return damage_; }
  // The records of the last file or image that were made against another
  // database, in file order.
  const std::vector<CommitForeignRecord>& Foreign() const { return foreign_; }

  // Records applied by this applier (the model's commit counter also counts
  // them, from wherever it stood).
  std::uint32_t AppliedCount() const { return applied_; }
  std::uint32_t CollisionCount() const { return collisions_; }

 private:
  void Note(std::string_view text);
  int ApplyRecords(CommitFileReader& reader, bool apply = true);
  void NoteDamage(const CommitFileReader& reader);
  void ApplyView(const CommitRecordView& record);
  // Whether the sender's record is applied: judged once per run of its
  // records, by the write-access policy before the run.
  bool Admitted(const std::string& sender);
  void ApplyRecord(std::string_view kind, const std::string& sender, std::span<const std::uint8_t> payload);
  void CheckCreation(std::string_view kind, std::int32_t id, const std::string& sender);
  void Counted();
  // The payload to apply to a record that holds `current`: `incoming`
  // without a field mark, else `current` with the marked fields of
  // `incoming` (valid until the next call).
  std::span<const std::uint8_t> Merged(std::span<const std::uint8_t> incoming, std::span<const std::uint8_t> current);

  void ApplyMonitor(std::span<const std::uint8_t> payload);
  void ApplyResponse(std::span<const std::uint8_t> payload);
  void ApplyNodeMonitors(std::span<const std::uint8_t> payload);
  void ApplyDomainMonitors(std::span<const std::uint8_t> payload);
  void ApplyNodeValues(std::span<const std::uint8_t> payload);
  void ApplyNodeRange(std::string_view kind, std::span<const std::uint8_t> payload, std::size_t nodeOffset,
                      std::size_t size, std::string_view note);
  void ApplyDomainValues(std::span<const std::uint8_t> payload);
  void ApplyDomainSuffix(std::span<const std::uint8_t> payload);
  void ApplyMerge(std::span<const std::uint8_t> payload);
  void ApplyPortMap(int table, std::span<const std::uint8_t> payload);
  void ApplyPairings(std::span<const std::uint8_t> payload);
  void NoteNotAdded(const std::string& name, const std::vector<std::int16_t>& ids);
  void ApplyEmail(std::span<const std::uint8_t> payload);
  void ApplyLogin(std::span<const std::uint8_t> payload);

  EngineData& model_;
  std::string* log_;
  std::shared_ptr<FileSystem> fileSystem_;
  Status failure_;
  std::string file_;  // the file being applied; empty for an image
  std::optional<CommitFileDamage> damage_;
  std::vector<CommitForeignRecord> foreign_;
  // The identity the last "_Database" record named, for the record after it.
  std::optional<std::uint64_t> identity_;
  std::uint64_t identityAt_ = 0;
  CommitCollisionHandler onCollision_;
  CommitWarningHandler onWarning_;
  // (kind, id) -> the sender that created it first in these files.
  std::map<std::pair<std::string, std::int32_t>, std::string> created_;
  std::uint32_t applied_ = 0;
  std::uint32_t collisions_ = 0;
  // The field mark of the record being applied, when it carries one.
  std::optional<std::vector<FieldMarkEntry>> mark_;
  // The id delta of the record being applied (commit_id_delta.h).
  std::optional<IdDelta> delta_;
  std::vector<std::uint8_t> merged_;
  // The sender of the current run of records and whether it is admitted.
  std::optional<std::pair<std::string, bool>> judged_;
};

// Resets the model's commit counter, applies the secondary commit file when
// it exists (noting the recovery and setting the model's secondary-applied
// flag) and then the primary file; answers the primary pass's code. With
// secondaryFirst false only the primary file is applied, without the note
// and without resetting the counter. File names come from the model's
// location.
int ApplyCommitFile(EngineData& model, bool secondaryFirst, std::string* log,
                    const CommitCollisionHandler& onCollision = {});

}  // namespace qv
