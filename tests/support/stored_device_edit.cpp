#include "tests/support/stored_device_edit.h"

#include "common/mount/console_mount.h"

namespace qv::test {

Status StoredDeviceEdit::Open(const std::string& database, const std::string& device) {
  database_ = database;
  std::string log;
  MountOutcome outcome;
  if (MountDatabaseFile(database, "test", model_, MountOptions{}, log, outcome) <= 0) {
    return Status(StatusCode::kIo, database, "cannot mount");
  }
  record_ = model_.FindNodeByName(nullptr, device, kAnyDomainId, true);
  if (record_ == nullptr) return Status(StatusCode::kNotFound, device, "no device");
  if (engine_.Open(database, true) <= 0) return Status(StatusCode::kIo, database, "cannot open for writing");
  return Status::Ok();
}

Status StoredDeviceEdit::Finish() {
  const auto bytes = record_->ToBytes();
  if (const int32_t rc = engine_.UpdateRecord(bytes.data(), bytes.size(), record_->locator); rc <= 0) {
    return Status(StatusCode::kIo, database_, "device update failed: " + std::to_string(rc));
  }
  if (const int32_t rc = engine_.Close(false); rc <= 0) {
    return Status(StatusCode::kIo, database_, "close failed: " + std::to_string(rc));
  }
  return Status::Ok();
}

}  // namespace qv::test
