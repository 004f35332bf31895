// Status and Result<T>: how our own layers answer success or failure.
//
// A Status is "ok" or one failure: a code from a short list, the system error
// number when a system call failed (0 otherwise), the file or peer it concerns
// and a detail text (what was being done, or the text of a caught exception).
// Text() is the one line that logs and messages show. Operations whose result
// codes are specified keep their integer codes at their surface and carry a
// Status beside them where the reason matters.
//
// Result<T> is a value or a failed Status. Both are plain values: copy them,
// keep them, hand them to another thread.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qv {

enum class StatusCode {
  kOk,
  kNotFound,        // no such file, folder, key or peer
  kExists,          // the name is taken
  kPermission,      // the account may not do this (or a read-only file system)
  kBusy,            // locked or in use; trying later may succeed
  kNotRegularFile,  // a folder, device, named pipe, socket or link where a file was expected
  kInvalid,         // bad input: an argument, a name, a text
  kDamaged,         // stored bytes fail their checks
  kTooLarge,        // over a size limit
  kNoSpace,         // the disk or a quota is full
  kTimedOut,        // a bound ran out
  kUnreachable,     // a peer refused or cannot be reached
  kCancelled,       // stopped on request
  kIo,              // any other failure of the system
};

// A short name of the code ("not found", "busy", ...).
const char* StatusCodeText(StatusCode code);

// The code that stands for a system error number (errno).
StatusCode StatusCodeFromErrno(int errorNumber);

class Status {
 public:
  // Ok.
  Status() = default;
  Status(StatusCode code, std::string subject, std::string detail = {}, int systemError = 0)
      : code_(code), systemError_(systemError), subject_(std::move(subject)), detail_(std::move(detail)) {}

  static Status Ok() { return Status(); }
  // A failed system call: the code follows from the error number.
  // Example: Status::FromErrno(ENOENT, "/data/x.ydb", "cannot open").
  static Status FromErrno(int errorNumber, std::string subject, std::string detail = {});

  bool IsOk() const { return code_ == StatusCode::kOk; }
  explicit operator bool() const { return IsOk(); }
  StatusCode Code() const { return code_; }
  int SystemError() const { return systemError_; }
  const std::string& Subject() const { return subject_; }
  const std::string& Detail() const { return detail_; }

  // Why it failed: the reason given with WithReason, else the system's text
  // for the error number, else the code's text; "" when ok.
  std::string Reason() const;
  // "<detail> <subject>: <reason>", for example
  // "cannot open /data/x.ydb: No such file or directory"; "" when ok.
  std::string Text() const;

  // A copy whose detail says what was being done, ahead of the old detail.
  Status Context(const std::string& what) const;
  // A copy with its own reason text ("it is a named pipe").
  Status WithReason(std::string reason) const;

 private:
  StatusCode code_ = StatusCode::kOk;
  int systemError_ = 0;
  std::string subject_;
  std::string detail_;
  std::string reason_;
};

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts implicitly
  // A failure; an ok status here is a programming error and reads as kInvalid.
  Result(Status status) : status_(std::move(status)) {  // NOLINT: so does a status
    if (status_.IsOk()) status_ = Status(StatusCode::kInvalid, "", "a result without a value");
  }

  bool IsOk() const { return value_.has_value(); }
  explicit operator bool() const { return IsOk(); }
  const Status& GetStatus() const { return status_; }
  // The value; only when IsOk().
  T& Value() & { return *value_; }
  const T& Value() const& { return *value_; }
  T&& Value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace qv
