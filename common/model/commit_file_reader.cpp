#include "common/model/commit_file_reader.h"

#include <algorithm>
#include <cstring>

namespace qv {

static_assert(kCommitReadChunk >= kCommitHeadSize + kCommitPayloadViewLimit,
              "a chunk holds a head and the payload bytes a view shows");

FileOpenOptions CommitFileReadOptions(const std::string& path) {
  // Beneath the database's folder: a link at the name is refused, not
  // followed, so a link planted there cannot hand another file's bytes to
  // the applier or to a damaged copy.
  FileOpenOptions options;
  options.followLinks = false;
  options.beneath = FolderPart(path);
  return options;
}

Result<CommitFileReader> CommitFileReader::Open(FileSystem& fileSystem, const std::string& path,
                                                std::uint64_t sizeLimit) {
  auto file = fileSystem.Open(path, CommitFileReadOptions(path));
  if (!file) return file.GetStatus();
  auto size = (*file)->Size();
  if (!size) return size.GetStatus();
  if (*size > sizeLimit) {
    return Status(StatusCode::kTooLarge, path, "cannot read the commit file")
        .WithReason("it holds " + std::to_string(*size) + " bytes, more than the " + std::to_string(sizeLimit) +
                    " a commit file may hold");
  }
  return CommitFileReader(std::move(*file), *size);
}

CommitFileReader::CommitFileReader(std::unique_ptr<File> file, std::uint64_t size)
    : file_(std::move(file)), size_(size) {}

CommitFileReader::CommitFileReader(std::span<const std::uint8_t> image) : window_(image), size_(image.size()) {}

Result<bool> CommitFileReader::Hold(std::uint64_t from, std::size_t count) {
  if (from >= windowStart_ && from + count <= windowStart_ + window_.size()) return true;
  if (!file_) return false;  // an image holds all there is
  // Read from `from` on: the bytes of the window before it are done with.
  // The buffer grows to what the snapshot still holds, a chunk at most: an
  // appender that checks the last few records reads only those.
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kCommitReadChunk, size_ - from));
  if (buffer_.size() < want) buffer_.resize(want);
  auto got = file_->ReadAt(buffer_.data(), want, from);
  if (!got) {
    window_ = {};
    return got.GetStatus();
  }
  windowStart_ = from;
  window_ = std::span<const std::uint8_t>(buffer_.data(), *got);
  return *got >= count;
}

void CommitFileReader::RestartAt(std::uint64_t offset) {
  offset_ = std::min(offset, size_);
  damage_.clear();
}

bool CommitFileReader::Damaged(std::string reason) {
  damage_ = std::move(reason);
  return false;
}

Result<bool> CommitFileReader::Next(CommitRecordView& record) {
  const std::uint64_t left = size_ - offset_;
  if (left == 0) return false;
  if (left < kCommitHeadSize) {
    return Damaged(std::to_string(left) + " bytes remain, too few for a record head");
  }
  auto held = Hold(offset_, kCommitHeadSize);
  if (!held) return held;
  if (!*held) return Damaged("the file was cut back while it was read");
  CommitRecordHead head;
  std::memcpy(&head, At(offset_), kCommitHeadSize);
  if (!head.IsWellFormed()) {
    const std::uint8_t* bytes = At(offset_);
    const bool zeros = std::all_of(bytes, bytes + kCommitHeadSize, [](std::uint8_t b) { return b == 0; });
    return Damaged(zeros ? "zeros where a record head belongs" : "bytes that are no record head");
  }
  if (head.payloadLength < 0) {
    return Damaged("a record head declaring a negative length (" + std::to_string(head.payloadLength) + ")");
  }
  const auto length = static_cast<std::uint64_t>(head.payloadLength);
  if (length > left - kCommitHeadSize) {
    return Damaged("a " + head.Kind() + " record of " + std::to_string(length) + " payload bytes, of which " +
                   std::to_string(left - kCommitHeadSize) + " are there");
  }
  const auto shown = static_cast<std::size_t>(std::min<std::uint64_t>(length, kCommitPayloadViewLimit));
  held = Hold(offset_, kCommitHeadSize + shown);
  if (!held) return held;
  if (!*held) return Damaged("the file was cut back while it was read");
  record.offset = static_cast<std::size_t>(offset_);
  record.head = head;
  record.payload = std::span<const std::uint8_t>(At(offset_) + kCommitHeadSize, shown);
  offset_ += kCommitHeadSize + length;
  return true;
}

Result<std::vector<std::uint8_t>> CommitFileReader::ReadAll() {
  if (!file_) return std::vector<std::uint8_t>(window_.begin(), window_.end());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
  auto got = file_->ReadAt(bytes.data(), bytes.size(), 0);
  if (!got) return got.GetStatus();
  bytes.resize(*got);
  return bytes;
}

}  // namespace qv
