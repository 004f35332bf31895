#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <utility>

namespace qv {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  auto folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

constexpr size_t kPrefixedRandomDigits = 8;

// The start of a temporary name without a prefix of the caller's: the
// target's name behind a dot (hidden from listings) and ".tmp-".
std::string TemporaryStem(const std::filesystem::path& target) {
  // Built by appending: GCC 12 at -O3 reports a false overlap (-Wrestrict)
  // for a literal prepended to a temporary string.
  std::string stem(1, '.');
  stem += target.filename().string();
  stem += ".tmp-";
  return stem;
}

// A name that no other writer of this process or another one picks: the
// stem with the process id, a counter and a random part, or the caller's
// prefix with random hex digits.
std::filesystem::path TemporaryName(const std::filesystem::path& target, const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  if (!prefix.empty()) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = prefix;
    const auto bits = random();
    for (size_t i = 0; i < kPrefixedRandomDigits; ++i) name += kHex[(bits >> (4 * i)) & 15];
    return target.parent_path() / name;
  }
  std::string name = TemporaryStem(target);
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter.fetch_add(1));
  name += '-';
  name += std::to_string(random() & 0xFFFFFF);
  return target.parent_path() / name;
}

}  // namespace

bool IsAtomicFileTemporary(std::string_view name, const std::filesystem::path& target,
                           std::string_view temporaryPrefix) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!temporaryPrefix.empty()) {
    if (!name.starts_with(temporaryPrefix)) return false;
    const std::string_view rest = name.substr(temporaryPrefix.size());
    return rest.size() == kPrefixedRandomDigits &&
           std::all_of(rest.begin(), rest.end(), [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); });
  }
  const std::string stem = TemporaryStem(target);
  if (!name.starts_with(stem)) return false;
  // <pid>-<counter>-<random>: three numbers.
  const std::string_view rest = name.substr(stem.size());
  const bool numbersAndDashes = std::all_of(rest.begin(), rest.end(), [&](char c) { return digit(c) || c == '-'; });
  return numbersAndDashes && std::count(rest.begin(), rest.end(), '-') == 2 && !rest.starts_with('-') &&
         !rest.ends_with('-') && rest.find("--") == std::string_view::npos;
}

AtomicFile::AtomicFile(std::filesystem::path target, AtomicFileOptions options)
    : target_(std::move(target)), options_(std::move(options)) {
  if (!options_.fileSystem) options_.fileSystem = PosixFileSystem();
}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Fail(Status status) {
  failed_ = true;
  failure_ = std::move(status);
  error_ = failure_.Text();
  return false;
}

bool AtomicFile::Open() {
  if (file_) return true;
  if (target_.filename().empty()) {
    return Fail(Status(StatusCode::kInvalid, target_.string(), "cannot write").WithReason("there is no file name"));
  }
  FileOpenOptions open{FileOpenMode::kCreateNew, false, false, options_.mode};
  open.beneath = options_.beneath;
  open.folder = options_.folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = TemporaryName(target_, options_.temporaryPrefix);
    auto file = options_.fileSystem->Open(candidate.string(), open);
    if (file) {
      file_ = std::move(*file);
      temporary_ = std::move(candidate);
      written_ = 0;
      failed_ = false;
      failure_ = Status();
      error_.clear();
      return true;
    }
    if (file.GetStatus().Code() != StatusCode::kExists) {
      return Fail(file.GetStatus().Context("cannot create a file in " + FolderOf(target_).string()));
    }
  }
  return Fail(Status(StatusCode::kExists, FolderOf(target_).string(), "cannot find a free temporary name in"));
}

bool AtomicFile::Write(std::string_view bytes) {
  if (!file_ || failed_) {
    if (error_.empty()) Fail(Status(StatusCode::kInvalid, target_.string(), "cannot write").WithReason("not open"));
    failed_ = true;
    return false;
  }
  if (Status s = file_->WriteAt(bytes.data(), bytes.size(), written_); !s) return Fail(s);
  written_ += bytes.size();
  return true;
}

AtomicFileStatus AtomicFile::Commit(AtomicCommitMode mode) {
  // Every failure removes the temporary file.
  const auto failed = [this](Status status) {
    Fail(std::move(status));
    Abort();
    return AtomicFileStatus::kFailed;
  };

  if (!file_ && !failed_) Open();
  if (!file_ || failed_) {
    if (error_.empty()) Fail(Status(StatusCode::kInvalid, target_.string(), "cannot write").WithReason("not open"));
    Abort();
    return AtomicFileStatus::kFailed;
  }
  if (Status s = file_->Sync(); !s) return failed(s);
  file_.reset();

  FileSystem& files = *options_.fileSystem;
  // With a held folder, the rename and the flush go to it by its
  // descriptor; otherwise to the paths.
  const int held = options_.folder;
  const bool replace = mode == AtomicCommitMode::kReplace;
  Status renamed;
  if (held >= 0) {
    renamed = files.RenameInFolder(held, temporary_.string(), target_.string(), replace);
  } else if (replace) {
    renamed = files.Rename(temporary_.string(), target_.string());
  } else {
    renamed = files.RenameNoReplace(temporary_.string(), target_.string());
  }
  if (!replace && renamed.Code() == StatusCode::kExists) {
    Fail(Status(StatusCode::kExists, target_.string(), "cannot publish").WithReason("the file exists"));
    Abort();
    return AtomicFileStatus::kExists;
  }
  if (!renamed) return failed(renamed);
  temporary_.clear();
  published_ = true;
  const std::string folder = FolderOf(target_).string();
  if (Status s = held >= 0 ? files.SyncFolderIn(held, folder) : files.SyncFolder(folder); !s) {
    // The data is in place; only the folder's flush failed. Report it, since
    // a crash now could still lose the new name.
    Fail(s.Context("the new " + target_.string() + " is in place, but"));
    return AtomicFileStatus::kFailed;
  }
  return AtomicFileStatus::kOk;
}

void AtomicFile::Abort() {
  file_.reset();
  if (!temporary_.empty()) {
    if (options_.folder >= 0) {
      (void)::unlinkat(options_.folder, temporary_.filename().c_str(), 0);
    } else {
      (void)options_.fileSystem->Remove(temporary_.string());
    }
    temporary_.clear();
  }
}

namespace {

AtomicFileStatus WriteWhole(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                            AtomicFileOptions options, AtomicCommitMode mode) {
  AtomicFile file(target, std::move(options));
  AtomicFileStatus status = AtomicFileStatus::kFailed;
  if (file.Open() && file.Write(bytes)) {
    status = file.Commit(mode);
  } else {
    file.Abort();
  }
  if (error != nullptr) *error = status == AtomicFileStatus::kOk ? std::string() : file.Error();
  return status;
}

}  // namespace

AtomicFileStatus WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                     std::string* error, AtomicFileOptions options) {
  return WriteWhole(target, bytes, error, std::move(options), AtomicCommitMode::kReplace);
}

AtomicFileStatus PublishFileNoReplace(const std::filesystem::path& target, std::string_view bytes,
                                      std::string* error, AtomicFileOptions options) {
  return WriteWhole(target, bytes, error, std::move(options), AtomicCommitMode::kNoReplace);
}

bool SyncFolder(const std::filesystem::path& folder) { return PosixFileSystem()->SyncFolder(folder.string()).IsOk(); }

}  // namespace qv
