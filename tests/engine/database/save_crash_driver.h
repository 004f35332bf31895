// The crash-consistency driver of the engine's save, shared by the test
// (tests/engine/save_crash_test.cpp, a small database) and the benchmark-
// style driver (bench/engine_save_crash_bench.cpp, a large one).
//
// The folder's registry store names the database "net" in the folder (the
// caller points QUORVANTIS_HOME at it). Prepare() writes `devices` devices
// and `users` users (every record marked 1) and saves them once as the
// engine, so the earlier state carries locators and a history record. A
// child process (fork) then loads it, marks every record 2, appends new
// devices, marks the settings block 2 and saves and closes; KillAt(k) kills
// it with SIGKILL right after its k-th file operation (write or flush of the
// database, publication and close included), which the child reports
// through a pipe. Check() mounts the file with both loaders and answers ""
// when every record is whole as its old or new image, every old record is
// there, the settings block and the history chain are both old or both new,
// and the engine's id counter covers every id; otherwise what is wrong.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "engine/core/scanning_engine.h"
#include "engine/cycle/default_cycle_stages.h"
#include "engine/database/database_save.h"
#include "engine/database/database_sections.h"
#include "platform/forwarding_file_system.h"
#include "platform/registry.h"

namespace qv::test {

// Counts every write and flush of the files it opens and of folders; at the
// chosen one it reports the number through the pipe and waits to be killed.
class PausingFileSystem final : public ForwardingFileSystem {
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
    class Pausing final : public ForwardingFile {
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

class SaveCrashDriver {
 public:
  static constexpr int kNewDevices = 40;
  static constexpr uint32_t kFirstNewId = 1000000;

  SaveCrashDriver(std::string folder, int devices, int users)
      : folder_(std::move(folder)), devices_(devices), users_(users) {}

  std::string DatabasePath() const { return folder_ + "net.ydb"; }
  int Total() const { return total_; }

  // The registry names the database; the earlier state is written and saved.
  std::string Prepare() {
    Registry registry;
    if (!registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true)) return "registry";
    RegistryValues values;
    values.Set("DatabaseName", RegistryValue::String("net"));
    values.Set("DatabaseDir", RegistryValue::String(folder_));
    values.Set("DatabaseLog", RegistryValue::String(folder_));
    if (!registry.WriteValues(values).Ok()) return "registry write";
    std::filesystem::remove(DatabasePath());
    if (Save(-1, -1, 1) < 0) return "first save";
    EngineData model;
    if (ConsoleMount(model) != 1) return "first mount";
    oldHistory_ = model.store.scanHistoryLocator;
    if (oldHistory_ == 0 || model.DeviceCount() != static_cast<size_t>(devices_)) return "first state";
    std::filesystem::copy_file(DatabasePath(), Earlier(), std::filesystem::copy_options::overwrite_existing);
    return "";
  }

  // The earlier state back in place.
  void Restore() const {
    std::filesystem::copy_file(Earlier(), DatabasePath(), std::filesystem::copy_options::overwrite_existing);
  }

  // Runs the new save in a child killed after operation k (-1: none, which
  // counts the operations into Total()); false when the child finished.
  bool KillAt(int k) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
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
    if (!paused && report.size() > 5) total_ = std::atoi(report.c_str() + 5);
    return paused;
  }

  std::string Check() const {
    EngineData model;
    if (const int32_t rc = ConsoleMount(model); rc != 1) return "console mount " + std::to_string(rc);
    int old = 0, added = 0;
    for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
      if (node->hardwareBitsAdd != node->auditInterval || (node->hardwareBitsAdd != 1 && node->hardwareBitsAdd != 2)) {
        return "record " + std::to_string(node->recordId) + " torn";
      }
      if (node->recordId >= kFirstNewId) {
        ++added;
        if (node->hardwareBitsAdd != 2) return "new record with an old mark";
      } else {
        ++old;
      }
    }
    if (old != devices_ + users_) return "old records: " + std::to_string(old);
    if (added > kNewDevices) return "new records: " + std::to_string(added);
    const uint32_t mark = model.store.carried108;
    if (mark == 1) {
      if (model.store.scanHistoryLocator != oldHistory_) return "old settings block with a new history head";
    } else if (mark == 2) {
      if (model.store.scanHistoryLocator == oldHistory_) return "new settings block with the old history head";
      YDB_DataBaseEngine reader;
      if (reader.Open(DatabasePath(), false) != 1) return "open";
      std::vector<uint32_t> words(std::max<uint32_t>(model.store.scanHistoryWords, 5));
      if (reader.ReadRecord(words.data(), words.size() * 4, model.store.scanHistoryLocator) <= 0) {
        return "new history record unreadable";
      }
      if ((words[3] | (uint64_t{words[4]} << 32)) != oldHistory_) return "history chain broken";
    } else {
      return "settings mark " + std::to_string(mark);
    }
    ScanningEngine engine(Setup(nullptr));
    std::string log;
    if (const int32_t rc =
            LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, DatabasePath());
        rc != 1) {
      return "engine load " + std::to_string(rc);
    }
    int64_t highest = 0;
    for (DynamicData* node = engine.Model().NextNode(nullptr); node != nullptr; node = engine.Model().NextNode(node)) {
      highest = std::max<int64_t>(highest, node->recordId);
    }
    engine.Database().Close(true);
    if (engine.Model().store.highestRecordId < highest) return "id counter below the ids in the file";
    return "";
  }

 private:
  std::string Earlier() const { return folder_ + "earlier.ydb"; }

  static ScanningEngineSetup Setup(std::shared_ptr<FileSystem> fs) {
    ScanningEngineSetup setup;
    setup.stages = DefaultCycleStages();
    setup.serverProbe = [](NetworkDevices2& node) {
      node.deviceName = "crash-host";
      node.computerName = "CRASH-HOST";
      return 1;
    };
    setup.databaseFileSystem = std::move(fs);
    return setup;
  }

  static int32_t ConsoleMountOf(const std::string& path, EngineData& model) {
    YDB_DataBaseEngine reader;
    MountTableSlots slots{};
    std::string log;
    return MountDatabase(model, reader, slots, log, path);
  }
  int32_t ConsoleMount(EngineData& model) const { return ConsoleMountOf(DatabasePath(), model); }

  // Loads (creating the file the first time), marks, saves and closes.
  int Save(int pauseAt, int pipe, uint32_t mark) {
    auto fs = std::make_shared<PausingFileSystem>(pauseAt, pipe);
    ScanningEngine engine(Setup(fs));
    engine.SetFatalSuppression(false);
    std::string log;
    const int32_t loaded =
        LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, DatabasePath());
    if (loaded != 1 && loaded != kMountCreated) return -1;
    EngineData& model = engine.Model();
    if (loaded == kMountCreated) {
      for (int i = 1; i <= devices_ + users_; ++i) {
        const bool device = i <= devices_;
        auto node = std::make_unique<DynamicData>(device ? 1 : 0);
        node->recordId = static_cast<uint32_t>(i);
        node->basic.recordId = node->recordId;
        node->basic.domainId = device ? 0xFFFF : 0xFFFE;
        node->SetName("n" + std::to_string(i));
        model.AppendNode(std::move(node));
      }
      model.store.highestRecordId = devices_ + users_;
    }
    for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
      node->hardwareBitsAdd = mark;
      node->auditInterval = static_cast<uint16_t>(mark);
    }
    if (mark == 2) {
      for (uint32_t i = 0; i < kNewDevices; ++i) {
        auto node = std::make_unique<DynamicData>(1);
        node->recordId = kFirstNewId + i;
        node->basic.recordId = node->recordId;
        node->basic.domainId = 0xFFFF;
        node->SetName("new" + std::to_string(i));
        node->hardwareBitsAdd = 2;
        node->auditInterval = 2;
        model.AppendDevice(std::move(node));
      }
      model.store.highestRecordId = static_cast<int32_t>(kFirstNewId + kNewDevices);
    }
    model.store.carried108 = mark;
    SaveDatabase(engine);
    engine.Database().Close(false);
    return fs->Count();
  }

  std::string folder_;
  int devices_;
  int users_;
  uint64_t oldHistory_ = 0;
  int total_ = 0;
};

}  // namespace qv::test
