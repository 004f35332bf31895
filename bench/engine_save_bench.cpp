// The engine's save of 50,000 devices and 100,000 users: the first save (every
// record appended) and a re-save (every record rewritten in place), each
// against a plain sequential write of the same number of record bytes with
// one flush; with the flushes and the reads (descriptor lookups) each save
// made. Then the engine's load of the saved file against the console's
// mount of it through the mount thread, as `qvdiag mount` runs it.
//
// Run: build/bench/engine_save_bench [rounds] (default 3). Everything lives
// in a scratch folder (its own registry store too) removed at the end. Each
// figure is the best of the rounds (the machine is shared).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_engine.h"
#include "bench/bench_files.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/mount/ydb_sync.h"
#include "engine/core/scanning_engine.h"
#include "engine/database/database_save.h"
#include "engine/database/database_sections.h"
#include "platform/forwarding_file_system.h"
#include "platform/registry.h"

namespace {

constexpr int kDevices = 50000;
constexpr int kUsers = 100000;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const std::filesystem::path& Folder() { return qv::bench::BenchFolder("engine_save_bench"); }
std::string DatabasePath() { return (Folder() / "net.ydb").string(); }

// Counts flushes and reads of the files it opens.
class CountingFileSystem final : public qv::ForwardingFileSystem {
 public:
  std::atomic<long> syncs{0}, reads{0};
  void Reset() { syncs = 0, reads = 0; }

 protected:
  std::unique_ptr<qv::File> WrapFile(std::unique_ptr<qv::File> file) override {
    class Counting final : public qv::ForwardingFile {
     public:
      Counting(std::unique_ptr<qv::File> inner, CountingFileSystem* owner) : ForwardingFile(std::move(inner)), owner_(owner) {}
      qv::Result<std::size_t> ReadAt(void* d, std::size_t size, std::uint64_t offset) override {
        ++owner_->reads;
        return Inner().ReadAt(d, size, offset);
      }
      qv::Status Sync() override {
        ++owner_->syncs;
        return Inner().Sync();
      }

     private:
      CountingFileSystem* owner_;
    };
    return std::make_unique<Counting>(std::move(file), this);
  }
};

struct SaveFigure {
  double seconds = 1e9;
  long syncs = 0, reads = 0;
  uint64_t appended = 0, rewritten = 0;
};

std::unique_ptr<qv::ScanningEngine> Engine(const std::shared_ptr<CountingFileSystem>& fs) {
  qv::ScanningEngineSetup setup = qv::bench::BenchEngineSetup();
  setup.databaseFileSystem = fs;
  auto engine = std::make_unique<qv::ScanningEngine>(std::move(setup));
  engine->SetFatalSuppression(false);
  return engine;
}

// A save (and the close that writes descriptors and header) of the loaded
// file; with `fill` the model is first filled with new records.
SaveFigure Save(bool fill) {
  auto fs = std::make_shared<CountingFileSystem>();
  auto engine = Engine(fs);
  std::string log;
  const int32_t loaded =
      qv::LoadDatabaseSections(engine->Model(), engine->Database(), engine->Tables(), log, DatabasePath());
  if (loaded != 1 && loaded != qv::kMountCreated) {
    std::fprintf(stderr, "load failed: %d\n", loaded);
    std::exit(1);
  }
  if (fill) {
    qv::EngineData& model = engine->Model();
    for (int i = 1; i <= kDevices + kUsers; ++i) {
      const bool device = i <= kDevices;
      auto node = std::make_unique<qv::DynamicData>(device ? 1 : 0);
      node->recordId = static_cast<uint32_t>(i);
      node->basic.recordId = node->recordId;
      node->basic.domainId = device ? 0xFFFF : 0xFFFE;
      node->SetName((device ? "pc" : "user") + std::to_string(i));
      model.AppendNode(std::move(node));
    }
  }
  fs->Reset();
  qv::SaveSummary summary;
  const auto start = Clock::now();
  qv::SaveDatabase(*engine, &summary);
  engine->Database().Close(false);
  SaveFigure figure;
  figure.seconds = Seconds(start);
  figure.syncs = fs->syncs;
  figure.reads = fs->reads;
  figure.appended = summary.appended;
  figure.rewritten = summary.rewritten;
  return figure;
}

// The same number of record bytes written plainly in 1 MiB blocks, one flush.
double PlainWrite() {
  const std::string path = (Folder() / "plain.bin").string();
  const size_t total = static_cast<size_t>(kDevices + kUsers) * qv::kDynamicDataSize;
  std::vector<char> block(1 << 20, 'x');
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  for (size_t done = 0; done < total;) {
    const size_t n = std::min(block.size(), total - done);
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
    done += n;
  }
  ::fsync(fd);
  ::close(fd);
  const double seconds = Seconds(start);
  std::filesystem::remove(path);
  return seconds;
}

double EngineLoad() {
  auto fs = std::make_shared<CountingFileSystem>();
  auto engine = Engine(fs);
  std::string log;
  const auto start = Clock::now();
  const int32_t loaded =
      qv::LoadDatabaseSections(engine->Model(), engine->Database(), engine->Tables(), log, DatabasePath());
  const double seconds = Seconds(start);
  engine->Database().Close(true);
  return loaded == 1 && engine->Model().DeviceCount() == kDevices ? seconds : -1;
}

double ConsoleMount() {
  qv::EngineData model;
  model.senderName = "bench";
  qv::YDB_Sync sync(false, 32, nullptr);
  const auto start = Clock::now();
  sync.RequestMount(DatabasePath(), "bench", 0, 0);
  while (sync.IsMountPending()) {
    sync.Poll(&model, false);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double seconds = Seconds(start);
  sync.Stop();
  return model.DeviceCount() == kDevices && model.UserCount() == kUsers ? seconds : -1;
}

void Keep(SaveFigure& best, const SaveFigure& now) {
  if (now.seconds < best.seconds) best = now;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!qv::bench::UseBenchDatabase(Folder())) return 1;
  SaveFigure first, again;
  double plain = 1e9, load = 1e9, mount = 1e9;
  for (int round = 0; round < rounds; ++round) {
    std::filesystem::remove(DatabasePath());
    std::filesystem::remove(Folder() / "net.log");
    Keep(first, Save(true));
    Keep(again, Save(false));
    plain = std::min(plain, PlainWrite());
    const double l = EngineLoad(), m = ConsoleMount();
    if (l > 0) load = std::min(load, l);
    if (m > 0) mount = std::min(mount, m);
  }
  const double size = static_cast<double>(std::filesystem::file_size(DatabasePath())) / (1 << 20);
  std::printf("records: %d devices, %d users; file %.1f MiB; best of %d rounds\n", kDevices, kUsers, size, rounds);
  std::printf("plain write of the record bytes, one flush: %.3f s\n", plain);
  std::printf("first save (appended %llu): %.3f s  ratio %.2f  flushes %ld  reads %ld\n",
              static_cast<unsigned long long>(first.appended), first.seconds, first.seconds / plain, first.syncs,
              first.reads);
  std::printf("re-save (rewritten %llu, appended %llu): %.3f s  ratio %.2f  flushes %ld  reads %ld\n",
              static_cast<unsigned long long>(again.rewritten), static_cast<unsigned long long>(again.appended),
              again.seconds, again.seconds / plain, again.syncs, again.reads);
  std::printf("engine load: %.3f s  console mount (mount thread): %.3f s  ratio %.2f\n", load, mount, load / mount);
  return 0;
}
