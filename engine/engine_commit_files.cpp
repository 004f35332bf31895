#include "engine/engine_commit_files.h"

#include <memory>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/event_object.h"
#include "engine/engine_log.h"
#include "engine/scanning_engine.h"
#include "platform/file_system.h"

namespace qv {
namespace {

bool Exists(FileSystem& fs, const std::string& path) {
  auto found = fs.Stat(path);
  return found.IsOk();
}

}  // namespace

int ApplyEngineCommitFiles(EngineData& model, const std::string& primary, const std::string& secondary,
                           std::string* log, const CommitCollisionHandler& onCollision,
                           const CommitFileAccess& access) {
  const std::shared_ptr<FileSystem> fs = access.fileSystem ? access.fileSystem : PosixFileSystem();
  const auto note = [&](const std::string& text) {
    if (log != nullptr) *log += text;
  };
  model.commitCounter = 0;
  CommitApplier applier(model, log);
  applier.SetCollisionHandler(onCollision);
  applier.SetFileSystem(fs);

  if (Exists(*fs, secondary)) {
    note("Recovery. Using secondary Commit file (" + secondary + "). ");
    model.secondaryApplied = 1;
    return applier.ApplyFile(secondary);
  }
  if (!Exists(*fs, primary)) {
    note("Commit file (" + primary + ") not found.");
    return kEngineCommitNone;
  }
  const CommitTakeResult taken = TakeCommitFile(primary, secondary, access);
  if (taken.code != kCommitTaken) {
    // The files stay as they are: the next cycle takes the primary over (or
    // recovers a secondary that a rename left behind).
    note("Commit file (" + primary + ") not taken over: " +
         (taken.message.empty() ? taken.status.Reason() : taken.message) + ". ");
    return kEngineCommitNone;
  }
  std::vector<uint8_t> image;
  std::string error;
  if (!ReadCommitFile(secondary, image, &error)) {
    // Taken but not read: the secondary stays unmarked, so the cycle keeps
    // it and the next one recovers it.
    note("Could not open " + secondary + ". " + error + " ");
    return kEngineCommitNone;
  }
  model.secondaryApplied = 1;
  note(secondary + " opened. ");
  if (image.size() >= kCommitFileMinimumSize) {
    note(std::to_string(image.size()) + " bytes to commit. ");
    applier.ApplyImage(image);
  }
  return kEngineCommitTaken;
}

int32_t ApplyEngineCommitStage(ScanningEngine& engine, std::string& logText) {
  const bool wantLog = engine.Model().store.logLevel > 4;
  const auto onCollision = [&engine](const CommitCollision& collision) {
    const std::string text = "Two consoles created " + collision.kind + " " + std::to_string(collision.id) +
                             " at once ([" + collision.firstSender + "] and [" + collision.secondSender +
                             "]); the later creation replaced the earlier one";
    WriteEngineLog(engine, 1, 2, nullptr, false, text);
    engine.Model().Events().push_back(std::make_unique<EventObject>(kEventKindNotification, text));
  };
  ApplyEngineCommitFiles(engine.Model(), engine.Location().CommitFileName(),
                         engine.Location().SecondCommitFileName(), wantLog ? &logText : nullptr, onCollision);
  return static_cast<int32_t>(engine.Model().commitCounter);
}

}  // namespace qv
