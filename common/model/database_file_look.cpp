#include "common/model/database_file_look.h"

#include <algorithm>
#include <cstring>

#include "platform/data_folder.h"
#include "platform/trusted_link.h"

namespace qv {
namespace {

// The header fields this look reads (docs/database_format.md).
constexpr std::size_t kHeaderSize = 4096;
constexpr std::size_t kSignatureAt = 56;
constexpr std::size_t kIdentityAt = 120;
constexpr std::size_t kNewestDescriptorsAt = 768;
constexpr std::size_t kTables = 64;
constexpr std::size_t kReadBytes = kNewestDescriptorsAt + 8 * kTables;
constexpr char kSignature[12] = "KX Software";
// A descriptor's used bytes, counted from its segment's start.
constexpr std::size_t kUsedBytesAt = 88;

std::uint64_t Word64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

Result<std::unique_ptr<File>> ReachDatabaseFile(FileSystem& fileSystem, const std::string& path) {
  // As the database engine reaches the file it mounts: its folder by
  // handle (a link root or this program's account made on the way or at the
  // name walked to its target under the same rule), then its name in that
  // folder without following a link.
  auto reached = OpenConfiguredFileFolder(path, DataFolder().string());
  if (!reached) return reached.GetStatus();
  FileOpenOptions options;
  options.mode = FileOpenMode::kRead;
  options.folder = reached->folder.Get();
  // The open file keeps what it reached; the folder's handle may go.
  return fileSystem.Open(reached->path, options);
}

DatabaseFileLook LookAtDatabaseFile(FileSystem& fileSystem, const std::string& path, std::uint64_t identity) {
  auto opened = ReachDatabaseFile(fileSystem, path);
  if (opened) return LookAtDatabaseFile(**opened, identity);
  DatabaseFileLook look;
  if (opened.GetStatus().Code() == StatusCode::kNotFound) {
    look.state = DatabaseFileState::kMoved;
  } else {
    look.state = DatabaseFileState::kUnreadable;
    look.reason = opened.GetStatus().Reason();
  }
  return look;
}

DatabaseFileLook LookAtDatabaseFile(File& file, std::uint64_t identity) {
  DatabaseFileLook look;
  const auto unreadable = [&look](const Status& status) {
    look.state = DatabaseFileState::kUnreadable;
    look.reason = status.Reason();
    return look;
  };
  const auto size = file.Size();
  if (!size) return unreadable(size.GetStatus());
  std::uint8_t head[kReadBytes] = {};
  const auto got = file.ReadAt(head, sizeof head, 0);
  if (!got) return unreadable(got.GetStatus());
  if (*got < sizeof head || std::memcmp(head + kSignatureAt, kSignature, sizeof kSignature) != 0) {
    // Too short for the fields, or no database header: a file cut back to
    // (almost) nothing reads so, and so does any other file put at the path.
    look.state = *size < kHeaderSize ? DatabaseFileState::kDamaged : DatabaseFileState::kReplaced;
    return look;
  }
  look.identity = Word64(head + kIdentityAt);
  if (identity != 0 && look.identity != identity) {
    look.state = DatabaseFileState::kReplaced;
    return look;
  }
  if (*size < kHeaderSize) {
    look.state = DatabaseFileState::kDamaged;
    return look;
  }
  // Segments lie in the order they were made, so the newest descriptor
  // furthest into the file and its used bytes end what readers reach; the
  // writer puts records there before a header names them. A file that ends
  // before was cut back while it was mounted. (The room after the used bytes
  // of a new database's last segment need not be there yet.)
  std::uint64_t last = 0;
  for (std::size_t t = 0; t < kTables; ++t) last = std::max(last, Word64(head + kNewestDescriptorsAt + 8 * t));
  if (last == 0) return look;
  std::uint8_t used[8] = {};
  const auto gotUsed = file.ReadAt(used, sizeof used, last + kUsedBytesAt);
  if (!gotUsed) return unreadable(gotUsed.GetStatus());
  if (*gotUsed < sizeof used || last > *size || Word64(used) > *size - last) look.state = DatabaseFileState::kDamaged;
  return look;
}

std::string_view DatabaseFileStateText(DatabaseFileState state) {
  switch (state) {
    case DatabaseFileState::kSame:
      return {};
    case DatabaseFileState::kMoved:
      return "The database was moved away";
    case DatabaseFileState::kReplaced:
      return "The database was replaced by another one";
    case DatabaseFileState::kDamaged:
      return "The database is damaged";
    case DatabaseFileState::kUnreadable:
      return "The database could not be read";
  }
  return {};
}

}  // namespace qv
