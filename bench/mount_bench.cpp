// A console's mount of a database of 50,000 devices and 100,000 users,
// through the mount thread as the console runs it, against two reads of the
// same file (page cache warm): a plain read (1 MiB blocks into one reused
// buffer: the machine's copying speed) and a read of the whole file into a
// fresh buffer (what any program pays to bring that many bytes into new
// memory: the kernel hands out and zeroes every page).
//
// Every figure comes from a process of its own (forked), so that memory is
// as fresh as in a console that just started:
//  - first mount: the first mount of a process, against the fresh-buffer read;
//  - re-mount: the engine saves while a console holds the mounted model, and
//    the console mounts again; the old model stays until the new one is in,
//    so its peak memory holds both;
//  - later re-mount: the next one, whose memory is warm (the first re-mount
//    left the old model's memory to it), against the plain read. Each
//    re-mount begins once the mount thread has come to rest, as a console's
//    change check (at most every 10 s) finds it: the thread frees the model
//    that a collected mount replaced after the hand-over, not during it.
// Peak memory is the process's peak resident size (ru_maxrss), as a multiple
// of the file's size. Each figure is the best of the rounds (the machine is
// shared): times and memory take their minima separately.
//
// Run: build/bench/mount_bench [rounds]  (default 3). The database is built
// once in the system's temporary folder and removed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "common/model/engine_data.h"
#include "common/mount/ydb_sync.h"
#include "common/records/dynamic_data.h"

namespace {

constexpr int kDevices = 50000;
constexpr int kUsers = 100000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string DatabasePath() { return (qv::bench::BenchFolder("mount_bench") / "bench.ydb").string(); }

// What a measuring process reports: a time and its peak memory.
struct Figure {
  double seconds = 0;
  double peakMb = 0;
};

// Runs `measure` in a process of its own and answers what it reports
// (seconds < 0 when it failed).
Figure InChild(const std::function<double()>& measure) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, 0};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Figure figure;
    figure.seconds = measure();
    figure.peakMb = qv::bench::PeakRssMb();
    const ssize_t written = ::write(fds[1], &figure, sizeof figure);
    ::_exit(written == sizeof figure ? 0 : 1);
  }
  ::close(fds[1]);
  Figure figure{-1, 0};
  if (pid > 0) {
    if (::read(fds[0], &figure, sizeof figure) != sizeof figure) figure.seconds = -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(fds[0]);
  return figure;
}

// Writes the database; answers whether it could.
bool CreateDatabase() {
  qv::YDB_DataBaseEngine engine;
  if (qv::CreateStandardDatabase(engine, DatabasePath(), {}) != 1) return false;
  for (int i = 0; i < kDevices + kUsers; ++i) {
    const bool user = i >= kDevices;
    qv::DynamicData node(user ? 0 : 1);
    node.recordId = static_cast<uint32_t>(i + 1);
    node.basic.recordId = node.recordId;
    node.basic.domainId = user ? 0xFFFE : 0xFFFF;
    node.SetName((user ? "user" : "device") + std::to_string(i));
    auto bytes = node.ToBytes();
    const int64_t l = engine.InsertRecord(qv::kYdbTableDynamicData, bytes.data(), bytes.size());
    if (l <= 0) return false;
  }
  qv::EngineDataStore settings;
  settings.SetDefaults();
  const auto block = settings.Bytes();
  engine.WriteHeaderBlock(block.data(), block.size());
  return engine.Close(false) == 1;
}

// The first device: the first record of the Dynamic Data table's first segment.
constexpr uint64_t kFirstDevice = qv::YDB_RecordLocator::Make(qv::kYdbTableDynamicData, 0, 4).value;

// The engine's save: one device rewritten in place and the header stamped.
bool SaveOneDevice(uint64_t locator) {
  qv::YDB_DataBaseEngine engine;
  if (engine.Open(DatabasePath(), true) != 1) return false;
  qv::DynamicDataImage image;
  if (engine.ReadRecord(&image, sizeof image, locator) != 1) return false;
  qv::DynamicData node(image);
  node.SetName("saved again");
  const auto bytes = node.ToBytes();
  if (engine.UpdateRecord(bytes.data(), bytes.size(), locator) != 1) return false;
  uint8_t block[qv::kYdbSettingsBlockSize];
  engine.ReadHeaderBlock(block, sizeof block);
  engine.WriteHeaderBlock(block, sizeof block);
  return engine.Close(false) == 1;
}

double PlainRead() {
  std::vector<char> buffer(1 << 20);
  double best = 1e9;
  for (int pass = 0; pass < 3; ++pass) {
    const auto start = Clock::now();
    const int fd = ::open(DatabasePath().c_str(), O_RDONLY | O_CLOEXEC);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    best = std::min(best, Seconds(start));
  }
  return best;
}

double FreshBufferRead() {
  const auto start = Clock::now();
  const int fd = ::open(DatabasePath().c_str(), O_RDONLY | O_CLOEXEC);
  const auto size = static_cast<size_t>(std::filesystem::file_size(DatabasePath()));
  std::unique_ptr<char[]> buffer(new char[size]);  // not zero-filled: the read touches every page first
  size_t done = 0;
  ssize_t n;
  while (done < size && (n = ::read(fd, buffer.get() + done, size - done)) > 0) done += static_cast<size_t>(n);
  ::close(fd);
  return done == size ? Seconds(start) : -1;
}

void Collect(qv::YDB_Sync& sync, qv::EngineData& model) {
  while (sync.IsMountPending()) {
    sync.Poll(&model, false);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// One console mount into `model`: its time, or -1 when it came out incomplete.
double Mount(qv::YDB_Sync& sync, qv::EngineData& model) {
  const auto start = Clock::now();
  sync.RequestMount(DatabasePath(), "bench", 0, 0);
  Collect(sync, model);
  const double seconds = Seconds(start);
  return model.DeviceCount() == kDevices && model.UserCount() == kUsers ? seconds : -1;
}

double FirstMount() {
  qv::EngineData model;
  model.senderName = "bench";
  qv::YDB_Sync sync(false, 32, nullptr);
  const double seconds = Mount(sync, model);
  sync.Stop();
  return seconds;
}

// Waits until the mount thread has come to rest: it runs no more passes
// (it frees the model that a collected mount replaced in a pass of its own).
// A console checks for changes at most every 10 s, long after that.
void WaitForRest(qv::YDB_Sync& sync) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  uint32_t passes = sync.Thread().PassCount();
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32_t now = sync.Thread().PassCount();
    if (now == passes && !sync.Thread().IsBusy()) return;
    passes = now;
  }
}

// The engine saves while a console holds the mounted model, and the console
// mounts again: the old model stays until the new one is in. The first
// re-mount of a process needs memory for a second model; later ones find the
// memory of the model the previous re-mount replaced (once the mount thread
// has freed it). Answers the time of re-mount `which` (1 or 2); the
// process's peak memory covers both.
double ReMount(int which) {
  qv::EngineData model;
  model.senderName = "bench";
  qv::YDB_Sync sync(false, 32, nullptr);
  if (Mount(sync, model) < 0) return -1;
  double seconds = -1;
  for (int round = 1; round <= which; ++round) {
    WaitForRest(sync);
    if (!SaveOneDevice(kFirstDevice)) return -1;
    const uint32_t before = sync.Thread().MountCount();
    const auto start = Clock::now();
    sync.Poll(&model, true);
    while (sync.Thread().MountCount() == before || sync.Thread().IsBusy()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sync.Poll(&model, false);
    seconds = Seconds(start);
    if (model.DeviceCount() != kDevices || model.UserCount() != kUsers) seconds = -1;
  }
  sync.Stop();
  return seconds;
}

Figure Best(int rounds, const std::function<double()>& measure) {
  Figure best{1e9, 1e9};
  for (int r = 0; r < rounds; ++r) {
    const Figure f = InChild(measure);
    if (f.seconds < 0) return {-1, 0};
    best.seconds = std::min(best.seconds, f.seconds);
    best.peakMb = std::min(best.peakMb, f.peakMb);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  DatabasePath();  // the folder is this process's, made before any child starts
  // Built in a process of its own, so that this one stays small for its
  // children.
  const Figure created = InChild([] { return CreateDatabase() ? 1.0 : -1.0; });
  if (created.seconds <= 0) {
    std::fprintf(stderr, "mount_bench: the database could not be created\n");
    return 1;
  }
  const double fileMb = static_cast<double>(std::filesystem::file_size(DatabasePath())) / (1 << 20);

  const Figure plain = Best(rounds, PlainRead);
  const Figure fresh = Best(rounds, FreshBufferRead);
  const Figure first = Best(rounds, FirstMount);
  const Figure again = Best(rounds, [] { return ReMount(1); });
  const Figure later = Best(rounds, [] { return ReMount(2); });
  if (first.seconds < 0 || later.seconds < 0 || again.seconds < 0) {
    std::fprintf(stderr, "mount_bench: a mount failed or came out incomplete\n");
    return 1;
  }
  const auto ms = [](const Figure& f) { return f.seconds * 1000; };
  std::printf("file_mb=%.1f devices=%d users=%d rounds=%d\n", fileMb, kDevices, kUsers, rounds);
  std::printf("plain_read_ms=%.1f fresh_buffer_read_ms=%.1f fresh_buffer_read_peak_mb=%.1f\n", ms(plain),
              ms(fresh), fresh.peakMb);
  std::printf("first_mount_ms=%.1f remount_ms=%.1f later_remount_ms=%.1f\n", ms(first), ms(again), ms(later));
  std::printf("first_mount_to_fresh_buffer_read=%.2f (goal at most 1.5)\n", first.seconds / fresh.seconds);
  std::printf("first_mount_to_plain_read=%.2f\n", first.seconds / plain.seconds);
  std::printf("remount_to_fresh_buffer_read=%.2f\n", again.seconds / fresh.seconds);
  std::printf("later_remount_to_plain_read=%.2f (goal at most 2)\n", later.seconds / plain.seconds);
  std::printf("later_remount_to_fresh_buffer_read=%.2f\n", later.seconds / fresh.seconds);
  std::printf("mount_peak_to_file=%.2f (goal at most 1.2)\n", first.peakMb / fileMb);
  std::printf("remount_peak_to_file=%.2f (goal at most 2.2)\n", again.peakMb / fileMb);
  return 0;
}
