// Crash consistency of the engine's save: a child process loads a database
// that the engine saved before, changes every record, appends new ones and
// saves and closes; it is killed with SIGKILL right after a chosen file
// operation (writes, flushes, the publication and the close included), told
// through a pipe. After every kill both loaders mount the file, every record
// reads back whole as its old or its new image (a new record may be
// missing), the settings block and the history chain are all old or all
// new, and the engine's id counter covers every id in the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "engine/database_save.h"
#include "engine/database_sections.h"
#include "engine/scanning_engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/forwarding_file_system.h"

namespace qv {
namespace {

constexpr int kDevices = 2000;
constexpr int kUsers = 4000;
constexpr int kNewDevices = 40;
constexpr uint32_t kFirstNewId = 100000;

// Counts every write and flush of the database file (and folder flushes);
// at the chosen one it reports the number through the pipe and waits to be
// killed. Without a chosen one it only counts.
class PausingFileSystem final : public test::ForwardingFileSystem {
 public:
  PausingFileSystem(int pauseAt, int pipe) : pauseAt_(pauseAt), pipe_(pipe) {}
  void Step() {
    const int n = count_++;
    if (n != pauseAt_) return;
    const std::string text = "paused " + std::to_string(n) + "\n";
    (void)!::write(pipe_, text.data(), text.size());
    for (;;) ::pause();
  }
  int Count() const { return count_; }
  Status SyncFolder(const std::string& folder) override {
    const Status status = ForwardingFileSystem::SyncFolder(folder);
    Step();
    return status;
  }

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    class Pausing final : public test::ForwardingFile {
     public:
      Pausing(std::unique_ptr<File> inner, PausingFileSystem* owner) : ForwardingFile(std::move(inner)), owner_(owner) {}
      Status WriteAt(const void* data, std::size_t size, std::uint64_t offset) override {
        const Status status = Inner().WriteAt(data, size, offset);
        owner_->Step();
        return status;
      }
      Status Append(const void* data, std::size_t size) override {
        const Status status = Inner().Append(data, size);
        owner_->Step();
        return status;
      }
      Status Sync() override {
        const Status status = Inner().Sync();
        owner_->Step();
        return status;
      }

     private:
      PausingFileSystem* owner_;
    };
    return std::make_unique<Pausing>(std::move(file), this);
  }

 private:
  int pauseAt_;
  int pipe_;
  std::atomic<int> count_{0};
};

class SaveCrashTest : public test::EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    test::DatabaseBuilder b;
    for (int i = 1; i <= kDevices + kUsers; ++i) {
      DynamicData node = test::MakeNode(static_cast<uint32_t>(i), "n" + std::to_string(i), i <= kDevices ? 1 : 0,
                                        i <= kDevices ? 0xFFFF : 0xFFFE);
      node.hardwareBitsAdd = 1;
      node.auditInterval = 1;
      b.AddNode(node);
    }
    b.settings.highestRecordId = kDevices + kUsers;
    ASSERT_EQ(b.Write(DatabasePath()), 1);
    // The earlier state is one the engine saved: locators, a history record.
    Save(-1, -1, 1);
    EngineData model;
    ASSERT_EQ(ConsoleMount(model), 1);
    oldHistory_ = model.store.scanHistoryLocator;
    ASSERT_GT(oldHistory_, 0u);
    ASSERT_EQ(model.store.carried108, 1u);
  }

  // Loads, marks every record `mark` (adding new devices when mark is 2),
  // saves and closes: the engine's cycle without a scan. Answers the number
  // of counted file operations.
  int Save(int pauseAt, int pipe, uint32_t mark) {
    auto fs = std::make_shared<PausingFileSystem>(pauseAt, pipe);
    ScanningEngineSetup setup = EngineSetup();
    setup.databaseFileSystem = fs;
    ScanningEngine engine(std::move(setup));
    engine.SetFatalSuppression(false);
    std::string log;
    if (LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, DatabasePath()) != 1) return -1;
    EngineData& model = engine.Model();
    for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
      node->hardwareBitsAdd = mark;
      node->auditInterval = static_cast<uint16_t>(mark);
    }
    if (mark == 2) {
      for (uint32_t i = 0; i < kNewDevices; ++i) {
        DynamicData node = test::MakeNode(kFirstNewId + i, "new" + std::to_string(i), 1, 0xFFFF);
        node.hardwareBitsAdd = 2;
        node.auditInterval = 2;
        model.AppendDevice(std::make_unique<DynamicData>(node));
      }
      model.store.highestRecordId = static_cast<int32_t>(kFirstNewId + kNewDevices);
    }
    model.store.carried108 = mark;
    SaveDatabase(engine);
    engine.Database().Close(false);
    return fs->Count();
  }

  int32_t ConsoleMount(EngineData& model) {
    YDB_DataBaseEngine reader;
    MountTableSlots slots{};
    std::string log;
    return MountDatabase(model, reader, slots, log, DatabasePath());
  }

  // Runs the new save in a child killed after operation k; false when the
  // child finished instead.
  bool KillAt(int k) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      const int total = Save(k, fds[1], 2);
      const std::string text = "done " + std::to_string(total) + "\n";
      (void)!::write(fds[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[64];
    for (ssize_t n; report.find('\n') == std::string::npos && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
      report.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    const bool paused = report.rfind("paused", 0) == 0;
    if (paused) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!paused) total_ = std::atoi(report.c_str() + 5);
    return paused;
  }

  void CheckFile(const std::string& when) {
    SCOPED_TRACE(when);
    EngineData model;
    ASSERT_EQ(ConsoleMount(model), 1);
    int old = 0, added = 0;
    for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
      ASSERT_TRUE(node->hardwareBitsAdd == node->auditInterval && (node->hardwareBitsAdd == 1 || node->hardwareBitsAdd == 2))
          << "record " << node->recordId << " torn";
      if (node->recordId >= kFirstNewId) {
        ++added;
        EXPECT_EQ(node->hardwareBitsAdd, 2u);
      } else {
        ++old;
      }
    }
    EXPECT_EQ(old, kDevices + kUsers);
    EXPECT_LE(added, kNewDevices);
    const uint32_t mark = model.store.carried108;
    ASSERT_TRUE(mark == 1 || mark == 2);
    if (mark == 1) {
      EXPECT_EQ(model.store.scanHistoryLocator, oldHistory_);
    } else {
      ASSERT_NE(model.store.scanHistoryLocator, oldHistory_);
      YDB_DataBaseEngine reader;
      ASSERT_EQ(reader.Open(DatabasePath(), false), 1);
      std::vector<uint32_t> words(model.store.scanHistoryWords);
      ASSERT_GT(reader.ReadRecord(words.data(), words.size() * 4, model.store.scanHistoryLocator), 0);
      EXPECT_EQ(words[3] | (uint64_t{words[4]} << 32), oldHistory_);
    }
    // The engine mounts it too, and issues no id that the file holds.
    ScanningEngine engine(EngineSetup());
    std::string log;
    ASSERT_EQ(LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, DatabasePath()), 1)
        << log;
    int64_t highest = 0;
    for (DynamicData* node = engine.Model().NextNode(nullptr); node != nullptr; node = engine.Model().NextNode(node)) {
      highest = std::max<int64_t>(highest, node->recordId);
    }
    EXPECT_GE(engine.Model().store.highestRecordId, highest);
    engine.Database().Close(true);
  }

  uint64_t oldHistory_ = 0;
  int total_ = 0;
};

TEST_F(SaveCrashTest, AKillAnywhereLeavesOldOrNewRecordsAndAConsistentHead) {
  const std::filesystem::path earlier = Folder() + "earlier.ydb";
  std::filesystem::copy_file(DatabasePath(), earlier);
  // The whole save once, to count its operations.
  ASSERT_FALSE(KillAt(-1));
  ASSERT_GT(total_, 4);
  CheckFile("after a whole save");
  // Kill points spread over the whole save, the last operations included.
  std::vector<int> points = {1, 2, 3, 4, 5, 6};  // the publication before the first rewrite
  for (int i = 0; i < 16; ++i) points.push_back(i * total_ / 16);
  for (int k : {total_ - 3, total_ - 2, total_ - 1}) {
    if (k > 0) points.push_back(k);
  }
  for (int k : points) {
    std::filesystem::copy_file(earlier, DatabasePath(), std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(KillAt(k)) << "operation " << k << " of " << total_;
    CheckFile("killed after operation " + std::to_string(k) + " of " + std::to_string(total_));
  }
}

}  // namespace
}  // namespace qv
