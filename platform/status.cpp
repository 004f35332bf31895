#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace qv {

const char* StatusCodeText(StatusCode code) {
  switch (code) {
    case StatusCode::kOk: return "ok";
    case StatusCode::kNotFound: return "not found";
    case StatusCode::kExists: return "already exists";
    case StatusCode::kPermission: return "permission denied";
    case StatusCode::kBusy: return "busy";
    case StatusCode::kNotRegularFile: return "not a regular file";
    case StatusCode::kInvalid: return "invalid";
    case StatusCode::kDamaged: return "damaged";
    case StatusCode::kTooLarge: return "too large";
    case StatusCode::kNoSpace: return "no space left";
    case StatusCode::kTimedOut: return "timed out";
    case StatusCode::kUnreachable: return "unreachable";
    case StatusCode::kCancelled: return "cancelled";
    case StatusCode::kIo: return "input/output error";
  }
  return "unknown";
}

StatusCode StatusCodeFromErrno(int errorNumber) {
  switch (errorNumber) {
    case 0: return StatusCode::kOk;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ESRCH: return StatusCode::kNotFound;
    case EEXIST:
    case ENOTEMPTY: return StatusCode::kExists;
    case EACCES:
    case EPERM:
    case EROFS: return StatusCode::kPermission;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
    case EDEADLK:
    case ENOLCK: return StatusCode::kBusy;
    case EISDIR:
    case ELOOP: return StatusCode::kNotRegularFile;
    case EINVAL:
    case ENAMETOOLONG:
    case EBADF:
    case ERANGE: return StatusCode::kInvalid;
    case EFBIG:
    case EOVERFLOW:
    case EMSGSIZE: return StatusCode::kTooLarge;
    case ENOSPC:
    case EDQUOT:
    case ENOMEM: return StatusCode::kNoSpace;
    case ETIMEDOUT: return StatusCode::kTimedOut;
    case ECONNREFUSED:
    case ECONNRESET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return StatusCode::kUnreachable;
    case ECANCELED:
    case EINTR: return StatusCode::kCancelled;
    default: return StatusCode::kIo;
  }
}

Status Status::FromErrno(int errorNumber, std::string subject, std::string detail) {
  if (errorNumber == 0) errorNumber = EIO;  // a failure without a number is still a failure
  return Status(StatusCodeFromErrno(errorNumber), std::move(subject), std::move(detail), errorNumber);
}

std::string Status::Reason() const {
  if (IsOk()) return {};
  if (!reason_.empty()) return reason_;
  return systemError_ != 0 ? std::strerror(systemError_) : StatusCodeText(code_);
}

std::string Status::Text() const {
  if (IsOk()) return {};
  std::string text = detail_;
  if (!subject_.empty()) {
    if (!text.empty()) text += ' ';
    text += subject_;
  }
  if (!text.empty()) text += ": ";
  text += Reason();
  return text;
}

Status Status::Context(const std::string& what) const {
  if (IsOk()) return *this;
  Status copy = *this;
  copy.detail_ = detail_.empty() ? what : what + ": " + detail_;
  return copy;
}

Status Status::WithReason(std::string reason) const {
  Status copy = *this;
  copy.reason_ = std::move(reason);
  return copy;
}

}  // namespace qv
