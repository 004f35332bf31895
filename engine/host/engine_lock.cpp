#include "engine/host/engine_lock.h"

#include "platform/data_folder.h"

namespace qv {

std::string EngineLockPath() { return (DataFolder() / "mosswick.lock").string(); }

Result<std::unique_ptr<File>> TakeEngineLock() {
  FileOpenOptions options;
  options.mode = FileOpenMode::kCreateOrOpen;
  options.writerLock = true;
  return PosixFileSystem()->Open(EngineLockPath(), options);
}

}  // namespace qv
