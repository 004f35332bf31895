#include "common/model/commit_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/base/error_reporter.h"
#include "common/model/commit_id_delta.h"
#include "common/model/id_list_commits.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"
#include "tests/support/whole_list_commits.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const std::filesystem::path& path) {
  Bytes image;
  std::string error;
  EXPECT_TRUE(ReadCommitFile(path.string(), image, &error)) << error;
  return image;
}

Bytes Record(std::string_view kind, std::string_view sender, std::size_t payloadSize, std::uint8_t fill) {
  Bytes payload(payloadSize, fill);
  return BuildCommitRecord(kind, sender, payload);
}

// An open-file-description lock held by the test, as another console or the
// engine would hold it.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ok_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldLock() { Release(); }
  bool Ok() const { return ok_; }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST(CommitRecordTest, HeadBytesMatchTheStoredLayout) {
  const std::uint8_t payload[] = {0xAA, 0xBB, 0xCC};
  const Bytes record = BuildCommitRecord("Monitor", "console7", payload);
  // Hand-made: length 3, "Monitor" padded to 12, "console7" padded to 32, payload.
  Bytes expected = {0x03, 0x00, 0x00, 0x00, 'M', 'o', 'n', 'i', 't', 'o', 'r', 0, 0, 0, 0, 0,
                    'c',  'o',  'n',  's',  'o', 'l', 'e', '7'};
  expected.resize(48, 0);
  expected.insert(expected.end(), {0xAA, 0xBB, 0xCC});
  EXPECT_EQ(record, expected);
}

TEST(CommitRecordTest, LongSenderFillsTheFieldWithoutTerminator) {
  const std::string sender(40, 'x');
  const Bytes record = BuildCommitRecord("_Login", sender + "", {});
  ASSERT_EQ(record.size(), 48u);
  for (std::size_t i = 16; i < 48; ++i) EXPECT_EQ(record[i], 'x') << i;
  const CommitFileScan scan = ScanCommitImage(record);
  ASSERT_EQ(scan.records.size(), 1u);
  EXPECT_EQ(scan.records[0].head.Sender(), std::string(32, 'x'));
  EXPECT_EQ(scan.records[0].head.Kind(), "_Login");
}

TEST(CommitRecordTest, ScanStopsAtTheFirstDamagedRecord) {
  Bytes image = Record("DD_SLA", "a", 64, 1);
  const Bytes second = Record("Merge", "b", 12, 2);
  image.insert(image.end(), second.begin(), second.end());
  const std::size_t whole = image.size();

  CommitFileScan scan = ScanCommitImage(image);
  EXPECT_EQ(scan.records.size(), 2u);
  EXPECT_TRUE(scan.Complete(image.size()));

  struct Case {
    const char* name;
    Bytes tail;
  };
  Bytes negative = Record("Merge", "c", 0, 0);
  const std::int32_t minusOne = -1;
  std::memcpy(negative.data(), &minusOne, 4);
  Bytes tooLong = Record("Merge", "c", 12, 3);
  tooLong.resize(tooLong.size() - 1);
  const std::vector<Case> cases = {
      {"half a head", Bytes(20, 0)}, {"negative length", negative}, {"payload past the end", tooLong}};
  for (const Case& c : cases) {
    Bytes damaged = image;
    damaged.insert(damaged.end(), c.tail.begin(), c.tail.end());
    scan = ScanCommitImage(damaged);
    EXPECT_EQ(scan.records.size(), 2u) << c.name;
    EXPECT_EQ(scan.damagedAt, whole) << c.name;
    EXPECT_FALSE(scan.Complete(damaged.size())) << c.name;
  }
}

TEST(CommitRecordTest, KindsAndPayloadBuilders) {
  ASSERT_NE(FindCommitKind("monresPAIR"), nullptr);
  EXPECT_EQ(FindCommitKind("monresPAIR")->payloadSize, 8192u);
  EXPECT_EQ(FindCommitKind("_login")->payloadSize, 1024u);
  EXPECT_EQ(FindCommitKind("Nothing"), nullptr);
  for (const CommitKindInfo& info : CommitKinds()) EXPECT_LT(info.kind.size(), kCommitKindSize) << info.kind;

  PortMappingEntry entry;
  entry.key = 8080;
  entry.name = "http-alt";
  entry.locked = true;
  entry.definedOnline = true;
  const auto port = PortMappingPayload(entry);
  std::uint32_t word = 0;
  std::memcpy(&word, port.data(), 4);
  EXPECT_EQ(word, 8080u | (1u << 16) | (1u << 31));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(port.data() + 4)), "http-alt");
  EXPECT_EQ(PortMappingKind(2), "PortMap_2");

  DynamicData node(1);
  node.recordId = 0x01020304;
  node.AddMonitorId(7);
  node.AddResponseId(9);
  const auto monitors = NodeMonitorsPayload(node);
  EXPECT_EQ(std::memcmp(monitors.data(), &node.recordId, 4), 0);
  EXPECT_EQ(std::memcmp(monitors.data() + 4, reinterpret_cast<const std::uint8_t*>(&node.Image()) + 628, 192), 0);
  const auto values = NodeValuesPayload(node);
  EXPECT_EQ(std::memcmp(values.data(), reinterpret_cast<const std::uint8_t*>(&node.Image()) + 136, 44), 0);
  EXPECT_EQ(std::memcmp(values.data() + 44, reinterpret_cast<const std::uint8_t*>(&node.Image()) + 308, 320), 0);

  DomainWorkGroup domain("corp", 12, nullptr);
  domain.SetCustomSuffix(std::string(80, 's'));
  const auto suffix = DomainSuffixPayload(domain);
  std::int16_t id = 0;
  std::memcpy(&id, suffix.data(), 2);
  EXPECT_EQ(id, 12);
  EXPECT_EQ(suffix[4 + 63], 0) << "the suffix keeps a terminator";

  const auto merge = MergePayload(1, 5, 6);
  std::uint32_t words[3];
  std::memcpy(words, merge.data(), 12);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 5u);
  EXPECT_EQ(words[2], 6u);
}

TEST(CommitWriterTest, FirstAppendCreatesAGroupOnlyFile) {
  test::TempFolder folder;
  const auto path = folder.Path() / "db_commit.bdat";
  const Bytes first = Record("DD_SLA", "host", 64, 1);
  const Bytes second = Record("Merge", "host", 12, 2);
  EXPECT_EQ(AppendToCommitFile(path.string(), first).code, kCommitAppended);
  EXPECT_EQ(AppendToCommitFile(path.string(), second).code, kCommitAppended);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  // Exactly 0660 whatever the umask.
  const auto strict = folder.Path() / "strict_commit.bdat";
  const mode_t old = ::umask(077);
  const int code = AppendToCommitFile(strict.string(), first).code;
  ::umask(old);
  EXPECT_EQ(code, kCommitAppended);
  ASSERT_EQ(::stat(strict.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(FileBytes(path), expected);
}

TEST(CommitWriterTest, LockedFileAnswersNotOpenedAfterTheRetries) {
  test::TempFolder folder;
  const auto path = folder.Path() / "db_commit.bdat";
  ASSERT_EQ(AppendToCommitFile(path.string(), Record("Merge", "a", 12, 1)).code, kCommitAppended);
  const Bytes before = FileBytes(path);
  HeldLock lock(path);
  ASSERT_TRUE(lock.Ok());
  const auto start = std::chrono::steady_clock::now();
  const CommitAppendResult result = AppendToCommitFile(path.string(), Record("Merge", "b", 12, 2));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.code, kCommitNotOpened);
  EXPECT_EQ(result.message,
            "Could not commit data ('" + path.string() + "' could not be opened: another process kept it locked)");
  EXPECT_GE(waited, std::chrono::milliseconds(1200));
  EXPECT_EQ(FileBytes(path), before);
}

TEST(CommitWriterTest, UnopenableFileAnswersNotOpened) {
  test::TempFolder folder;
  const auto path = folder.Path() / "missing-folder" / "db_commit.bdat";
  const CommitRetryPolicy quick{2, std::chrono::milliseconds(10)};
  const CommitAppendResult result = AppendToCommitFile(path.string(), Record("Merge", "a", 12, 1), quick);
  EXPECT_EQ(result.code, kCommitNotOpened);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CommitWriterTest, ShortWriteIsCutBackToTheOldSize) {
  test::TempFolder folder;
  const auto path = folder.Path() / "db_commit.bdat";
  const Bytes first = Record("DD_SLA", "host", 64, 1);
  ASSERT_EQ(AppendToCommitFile(path.string(), first).code, kCommitAppended);
  // A file-size limit a few bytes past the end makes the next write short.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const test::FileSizeLimit limit(first.size() + 20);
    const CommitAppendResult result = AppendToCommitFile(path.string(), Record("MonResPair", "host", 8192, 2));
    const bool messageOk = result.message.find("could not be written") != std::string::npos;
    ::_exit(result.code == kCommitWriteFailed && messageOk ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer did not answer -3";
  EXPECT_EQ(FileBytes(path), first);
  // The file stays usable.
  const Bytes second = Record("Merge", "host", 12, 3);
  ASSERT_EQ(AppendToCommitFile(path.string(), second).code, kCommitAppended);
  EXPECT_TRUE(ScanCommitImage(FileBytes(path)).Complete(first.size() + second.size()));
}

TEST(CommitWriterTest, AppenderFollowsTheFileWhenTheEngineTookItAway) {
  test::TempFolder folder;
  const auto primary = folder.Path() / "db_commit.bdat";
  const auto secondary = folder.Path() / "db_2commit.bdat";
  const Bytes old = Record("Merge", "a", 12, 1);
  ASSERT_EQ(AppendToCommitFile(primary.string(), old).code, kCommitAppended);

  auto lock = std::make_unique<HeldLock>(primary);
  ASSERT_TRUE(lock->Ok());
  std::atomic<int> code{0};
  const Bytes fresh = Record("Merge", "b", 12, 2);
  std::thread appender([&] { code = AppendToCommitFile(primary.string(), fresh).code; });
  // The appender has opened the old file and waits for its lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::filesystem::rename(primary, secondary);
  lock.reset();
  appender.join();
  EXPECT_EQ(code.load(), kCommitAppended);
  EXPECT_EQ(FileBytes(secondary), old);
  EXPECT_EQ(FileBytes(primary), fresh);
}

TEST(CommitWriterTest, TakeOverRenamesAndReads) {
  test::TempFolder folder;
  const std::string primary = (folder.Path() / "db_commit.bdat").string();
  const std::string secondary = (folder.Path() / "db_2commit.bdat").string();
  EXPECT_EQ(TakeCommitFile(primary, secondary).code, kCommitNothingToTake);

  const Bytes record = Record("EventState", "a", 36, 4);
  ASSERT_EQ(AppendToCommitFile(primary, record).code, kCommitAppended);
  CommitTakeResult taken = TakeCommitFile(primary, secondary);
  EXPECT_EQ(taken.code, kCommitTaken) << taken.message;
  EXPECT_EQ(taken.size, record.size());
  EXPECT_EQ(FileBytes(secondary), record);
  EXPECT_FALSE(std::filesystem::exists(primary));

  ASSERT_EQ(AppendToCommitFile(primary, record).code, kCommitAppended);
  EXPECT_EQ(TakeCommitFile(primary, secondary).code, kCommitSecondaryExists);
  EXPECT_TRUE(std::filesystem::exists(primary));
}

// Whatever is at the commit path but a regular file is refused at once: a
// link (wherever it points, even nowhere), a named pipe, a folder. Nothing is
// written anywhere and no retry waits.
TEST(CommitWriterTest, AppendRefusesWhatIsNotARegularFile) {
  test::TempFolder folder;
  const auto target = folder.Path() / "elsewhere";
  test::WriteFile(target, "keep");
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"link to a file", [&](const auto& p) { std::filesystem::create_symlink(target, p); }, "symbolic link"},
      {"link to nowhere", [&](const auto& p) { std::filesystem::create_symlink(folder.Path() / "nowhere", p); },
       "symbolic link"},
      {"link to a device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, "symbolic link"},
      {"named pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0660), 0); }, "named pipe"},
      {"folder", [](const auto& p) { std::filesystem::create_directory(p); }, "folder"},
  };
  for (const Case& c : cases) {
    const auto path = folder.Path() / (std::string(c.name) + "_commit.bdat");
    c.plant(path);
    test::ManualClock clock;
    const CommitAppendResult result =
        AppendToCommitFile(path.string(), Record("Merge", "a", 12, 1), {}, CommitFileAccess{nullptr, &clock});
    EXPECT_EQ(result.code, kCommitNotOpened) << c.name;
    EXPECT_EQ(result.status.Code(), StatusCode::kNotRegularFile) << c.name;
    EXPECT_TRUE(result.message.starts_with("Could not commit data ('" + path.string() + "' could not be opened: "))
        << result.message;
    EXPECT_NE(result.message.find(c.reason), std::string::npos) << result.message;
    EXPECT_EQ(clock.TotalSlept(), Clock::Duration::zero()) << c.name << ": refused at once";
  }
  EXPECT_EQ(test::ReadFile(target), "keep");
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "nowhere"));
}

// A name the system cannot take says so, not just "could not be opened".
TEST(CommitWriterTest, NotOpenedCarriesTheSystemsReason) {
  test::TempFolder folder;
  const auto path = folder.Path() / (std::string(250, 'n') + "_commit.bdat");
  test::ManualClock clock;
  const CommitAppendResult result =
      AppendToCommitFile(path.string(), Record("Merge", "a", 12, 1), {}, CommitFileAccess{nullptr, &clock});
  EXPECT_EQ(result.code, kCommitNotOpened);
  EXPECT_EQ(result.message,
            "Could not commit data ('" + path.string() + "' could not be opened: File name too long)");
  // The protocol's five attempts, 250 ms apart.
  EXPECT_EQ(clock.TotalSlept(), std::chrono::milliseconds(1250));
}

// The writer's fault table: every write of an append fails once in turn; each
// answer is a failure and the file keeps exactly its old records.
TEST(CommitWriterTest, FailedWritesLeaveTheOldFileWhole) {
  test::TempFolder folder;
  const Bytes old = Record("DD_SLA", "host", 64, 1);
  const Bytes fresh = Record("MonResPair", "host", 8192, 2);
  for (const bool hadFile : {true, false}) {
    const auto path = folder.Path() / (hadFile ? "old_commit.bdat" : "new_commit.bdat");
    const Bytes before = hadFile ? old : Bytes{};
    if (hadFile) {
      ASSERT_EQ(AppendToCommitFile(path.string(), old).code, kCommitAppended);
    }
    auto faulty = std::make_shared<test::FaultyFileSystem>();
    const CommitFileAccess access{faulty};
    // Count the operations of one append, then take it back.
    ASSERT_EQ(AppendToCommitFile(path.string(), fresh, {}, access).code, kCommitAppended);
    const int operations = faulty->Operations();
    ASSERT_GT(operations, 0);
    std::filesystem::resize_file(path, before.size());
    for (int k = 0; k < operations; ++k) {
      faulty->Reset();
      faulty->FailAt(k);
      const CommitAppendResult result = AppendToCommitFile(path.string(), fresh, {}, access);
      EXPECT_EQ(result.code, kCommitWriteFailed) << "operation " << k;
      EXPECT_NE(result.message.find("could not be written"), std::string::npos) << result.message;
      EXPECT_EQ(FileBytes(path), before) << "operation " << k << (hadFile ? "" : " (new file)");
    }
  }
}

// A record answered as written is on the disk: a power cut right after the
// answer (keeping only what was flushed, of the file and of its folder's
// names) leaves every such record, in a file the appends created.
TEST(CommitWriterTest, RecordsAnsweredAsWrittenSurviveAPowerCut) {
  using Unsynced = test::FaultyFileSystem::Unsynced;
  for (const Unsynced unsynced : {Unsynced::kLost, Unsynced::kZeros}) {
    test::TempFolder folder;
    const auto path = folder.Path() / "db_commit.bdat";
    auto faulty = std::make_shared<test::FaultyFileSystem>();
    faulty->TrackPowerCuts(folder.Path().string());
    const CommitFileAccess access{faulty};
    Bytes expected;
    for (const Bytes& record : {Record("DD_SLA", "pc1", 64, 1), Record("Merge", "pc2", 12, 2),
                                Record("MonResPair", "pc1", 8192, 3)}) {
      ASSERT_EQ(AppendToCommitFile(path.string(), record, {}, access).code, kCommitAppended);
      expected.insert(expected.end(), record.begin(), record.end());
    }
    faulty->CutPower(unsynced);
    ASSERT_TRUE(std::filesystem::exists(path)) << "the new file's name reached the disk";
    EXPECT_EQ(FileBytes(path), expected);
  }
}

// The take-over's rename reaches the disk before the engine applies the
// file: after a power cut the records are in the secondary file, not back in
// the primary for the next cycle to apply again.
TEST(CommitWriterTest, ATakeOverSurvivesAPowerCut) {
  test::TempFolder folder;
  const std::string primary = (folder.Path() / "db_commit.bdat").string();
  const std::string secondary = (folder.Path() / "db_2commit.bdat").string();
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  faulty->TrackPowerCuts(folder.Path().string());
  const CommitFileAccess access{faulty};
  const Bytes record = Record("EventState", "pc1", 36, 4);
  ASSERT_EQ(AppendToCommitFile(primary, record, {}, access).code, kCommitAppended);
  const CommitTakeResult taken = TakeCommitFile(primary, secondary, access);
  ASSERT_EQ(taken.code, kCommitTaken) << taken.message;
  EXPECT_EQ(taken.message, "");
  faulty->CutPower();
  EXPECT_FALSE(std::filesystem::exists(primary));
  EXPECT_EQ(FileBytes(secondary), record);
}

// What a write left unfinished (a power cut that kept the file's size but
// not its last bytes, a writer killed in mid-write) is no record: the next
// append moves those bytes into a file of their own beside it and cuts them
// away, so its record follows the last whole one and every record stays
// readable. The append says what it did.
TEST(CommitWriterTest, AnAppendCutsAwayWhatAWriteLeftUnfinished) {
  const Bytes whole = Record("DD_SLA", "pc1", 64, 1);
  const Bytes unfinished = Record("Monitor", "pc2", 1536, 2);
  const Bytes next = Record("Merge", "pc3", 12, 3);
  struct Case {
    const char* name;
    // Leaves the file holding `whole` and then the damage; answers the damage.
    std::function<Bytes(const std::filesystem::path&, test::FaultyFileSystem&)> damage;
    const char* reason;
  };
  const auto appendDirectly = [](const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  const std::vector<Case> cases = {
      {"a record a power cut left as zeros",
       [&](const auto& path, auto& faulty) {
         appendDirectly(path, unfinished);  // written, never flushed
         faulty.CutPower(test::FaultyFileSystem::Unsynced::kZeros);
         return Bytes(unfinished.size(), 0);
       },
       "zeros where a record head belongs"},
      {"half a head",
       [&](const auto& path, auto&) {
         const Bytes half(unfinished.begin(), unfinished.begin() + 30);
         appendDirectly(path, half);
         return half;
       },
       "30 bytes remain, too few for a record head"},
      {"a head whose payload was cut short",
       [&](const auto& path, auto&) {
         const Bytes cut(unfinished.begin(), unfinished.begin() + 700);
         appendDirectly(path, cut);
         return cut;
       },
       "a Monitor record of 1536 payload bytes, of which 652 are there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const auto path = folder.Path() / "db_commit.bdat";
    auto faulty = std::make_shared<test::FaultyFileSystem>();
    faulty->TrackPowerCuts(folder.Path().string());
    const CommitFileAccess access{faulty};
    ASSERT_EQ(AppendToCommitFile(path.string(), whole, {}, access).code, kCommitAppended);
    const Bytes damage = c.damage(path, *faulty);

    const CommitAppendResult result = AppendToCommitFile(path.string(), next, {}, access);
    EXPECT_EQ(result.code, kCommitAppended) << result.message;
    Bytes expected = whole;
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(FileBytes(path), expected);
    const auto kept = folder.Path() / "db_commit_damaged_1.bdat";
    EXPECT_EQ(test::ReadFile(kept), std::string(damage.begin(), damage.end()));
    EXPECT_EQ(result.notice, "The commit file '" + path.string() + "' ended in " + std::to_string(damage.size()) +
                                 " bytes that were no whole record (" + c.reason + ", from offset " +
                                 std::to_string(whole.size()) +
                                 "): a change whose writing never finished, such as the one a power cut "
                                 "interrupts. They were moved to '" + kept.string() +
                                 "' before this change was written.");
    // The next append finds the file whole and keeps nothing more.
    ASSERT_EQ(AppendToCommitFile(path.string(), next, {}, access).code, kCommitAppended);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "db_commit_damaged_2.bdat"));
    EXPECT_TRUE(ScanCommitImage(FileBytes(path)).Complete(expected.size() + next.size()));
  }
}

// An appender remembers where the file ended after its last record, and
// walks on from there only while the file still holds that record at its
// place: a file that now holds other records (the same inode number given to
// a new file, say) is walked from its start, and its records are kept.
TEST(CommitWriterTest, AnAppendWalksAFileItNoLongerKnowsFromItsStart) {
  test::TempFolder folder;
  const auto path = folder.Path() / "db_commit.bdat";
  ASSERT_EQ(AppendToCommitFile(path.string(), Record("DD_SLA", "pc1", 64, 1)).code, kCommitAppended);
  ASSERT_EQ(AppendToCommitFile(path.string(), Record("Merge", "pc1", 12, 2)).code, kCommitAppended);
  // Other records in the same file, their boundaries elsewhere, the file
  // longer than before.
  Bytes other = Record("EventState", "pc2", 36, 5);
  const Bytes second = Record("DD_Values", "pc2", 364, 6);
  other.insert(other.end(), second.begin(), second.end());
  std::filesystem::resize_file(path, 0);
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
  }
  const Bytes last = Record("Merge", "pc1", 12, 7);
  const CommitAppendResult result = AppendToCommitFile(path.string(), last);
  EXPECT_EQ(result.code, kCommitAppended);
  EXPECT_EQ(result.notice, "");
  other.insert(other.end(), last.begin(), last.end());
  EXPECT_EQ(FileBytes(path), other);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "db_commit_damaged_1.bdat"));
}

// A console stopped while it holds the lock cannot stop the engine: the
// takeover waits a bounded time, answers busy and leaves both files alone.
TEST(CommitWriterTest, TakeOverWaitsForTheLockWithinABound) {
  test::TempFolder folder;
  const std::string primary = (folder.Path() / "db_commit.bdat").string();
  const std::string secondary = (folder.Path() / "db_2commit.bdat").string();
  const Bytes record = Record("EventState", "a", 36, 4);
  ASSERT_EQ(AppendToCommitFile(primary, record).code, kCommitAppended);
  auto lock = std::make_unique<HeldLock>(primary);
  ASSERT_TRUE(lock->Ok());
  test::ManualClock clock;
  const CommitTakeResult busy = TakeCommitFile(primary, secondary, CommitFileAccess{nullptr, &clock});
  EXPECT_EQ(busy.code, kCommitTakeBusy) << busy.message;
  EXPECT_EQ(busy.status.Code(), StatusCode::kBusy);
  EXPECT_NE(busy.message.find("left for the next cycle"), std::string::npos) << busy.message;
  EXPECT_GE(clock.TotalSlept(), kCommitTakeLockWait);
  EXPECT_LT(clock.TotalSlept(), kCommitTakeLockWait + std::chrono::milliseconds(10));
  EXPECT_EQ(FileBytes(primary), record);
  EXPECT_FALSE(std::filesystem::exists(secondary));

  lock.reset();  // the next cycle
  const CommitTakeResult taken = TakeCommitFile(primary, secondary, CommitFileAccess{nullptr, &clock});
  EXPECT_EQ(taken.code, kCommitTaken) << taken.message;
  EXPECT_EQ(FileBytes(secondary), record);
}

// A named pipe or a link at the primary path is refused at once; so is
// either given to the whole-file reader (the link is not followed).
TEST(CommitWriterTest, TakeOverAndReadRefuseWhatIsNotARegularFile) {
  test::TempFolder folder;
  const auto pipe = folder.Path() / "pipe_commit.bdat";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0660), 0);
  const auto link = folder.Path() / "link_commit.bdat";
  std::filesystem::create_symlink("/dev/zero", link);
  for (const auto& path : {pipe, link}) {
    const std::string secondary = path.string() + ".2";
    const CommitTakeResult taken = TakeCommitFile(path.string(), secondary);
    EXPECT_EQ(taken.code, kCommitTakeFailed) << path;
    EXPECT_EQ(taken.status.Code(), StatusCode::kNotRegularFile) << taken.message;
    EXPECT_TRUE(std::filesystem::is_symlink(path) || std::filesystem::is_fifo(path));
    EXPECT_FALSE(std::filesystem::exists(secondary));
    Bytes image;
    std::string error;
    EXPECT_FALSE(ReadCommitFile(path.string(), image, &error)) << path;
    EXPECT_NE(error.find(path == pipe ? "named pipe" : "symbolic link"), std::string::npos) << error;
  }
}

TEST(CommitAccessTest, WriteAccessMatrix) {
  struct Case {
    const char* name;
    bool deny;
    std::vector<std::string> list;  // empty: no list at all
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"deny, no list", true, {}, false},
      {"allow, no list", false, {}, true},
      {"deny, named", true, {"other", "console"}, true},
      {"deny, not named", true, {"other"}, false},
      {"allow, named", false, {"console"}, false},
      {"allow, not named", false, {"other"}, true},
      // Senders write their name lower-cased; the list keeps what was typed.
      {"deny, named in another case", true, {"CONSOLE"}, true},
      {"allow, named in another case", false, {"Console"}, false},
  };
  for (const Case& c : cases) {
    EngineData model;
    model.senderName = "console";
    if (c.deny) {
      model.store.engineOptions |= kEngineOptionWriteAccessDeny;
    } else {
      model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
    }
    std::uint32_t key = 1;
    for (const std::string& name : c.list) {
      PortMappingEntry entry;
      entry.key = key++;
      entry.name = name;
      model.EnsurePortTable(kPortMapWriteAccess).Add(entry, false);
    }
    EXPECT_EQ(model.IsCommitAllowed("console"), c.allowed) << c.name;
    model.store.restrictionWord = 1;
    EXPECT_EQ(model.IsRestrictedClient(), !c.allowed) << c.name;
    model.store.restrictionWord = 0;
    EXPECT_FALSE(model.IsRestrictedClient()) << c.name;
  }
  EXPECT_FALSE(EngineData().IsCommitAllowed("anyone")) << "new settings deny until the list names a sender";
}

class ModelCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.location.commitFile = (folder.Path() / "db_commit.bdat").string();
    model.senderName = "console";
    model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
    model.SetErrorReporter(&errors);
  }
  CommitFileScan Scan() {
    image = FileBytes(model.location.commitFile);
    return ScanCommitImage(image);
  }

  test::TempFolder folder;
  EngineData model;
  CollectingErrorReporter errors;
  Bytes image;
};

TEST_F(ModelCommitTest, RefusedCommitWritesNothing) {
  model.store.engineOptions |= kEngineOptionWriteAccessDeny;
  const std::uint8_t payload[12] = {};
  EXPECT_EQ(model.AppendCommitRecord("Merge", payload, sizeof(payload)), kCommitNotAllowed);
  EXPECT_EQ(model.LastCommitResult(), kCommitNotAllowed);
  EXPECT_FALSE(std::filesystem::exists(model.location.commitFile));
  EXPECT_EQ(model.commitCounter, 0u);
  // The refusal is reported once, naming the reason and the sender.
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Could not commit data (the write-access list of the "
                                                     "database does not let 'console' commit)"});
}

TEST_F(ModelCommitTest, CounterCountsWrittenAndAppliedRecords) {
  model.commitCounter = 3;  // three records applied at mount
  const std::uint8_t payload[12] = {1};
  EXPECT_EQ(model.AppendCommitRecord("Merge", payload, sizeof(payload)), 4);
  EXPECT_EQ(model.AppendCommitRecord("Merge", payload, sizeof(payload)), 5);
  EXPECT_EQ(Scan().records.size(), 2u);
}

TEST_F(ModelCommitTest, LongSenderIsCutTo32Bytes) {
  model.senderName = std::string(40, 'm');
  PortMappingEntry entry;
  entry.key = 1;
  entry.name = "mname";
  EXPECT_EQ(model.CommitPortMapping(entry, 2), 1);
  const CommitFileScan scan = Scan();
  ASSERT_EQ(scan.records.size(), 1u);
  EXPECT_EQ(scan.records[0].head.Kind(), "PortMap_2");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 16), 32), std::string(32, 'm'));
  EXPECT_EQ(image[48 + 4], 'm') << "the payload starts right after the sender field";
}

TEST_F(ModelCommitTest, PayloadHelpers) {
  DynamicData node(1);
  node.recordId = 77;
  node.AddMonitorId(5);
  DomainWorkGroup domain("corp", 3, nullptr);
  domain.AddResponseId(9);
  Pairings::Add(model.PairingChain(), 77, false, 9, 5);
  model.PairingChain()->SetNext(std::make_unique<Pairings>(kPairingsKindPairs));
  EXPECT_EQ(test::CommitWholeNodeMonitors(model, node), 1);
  EXPECT_EQ(test::CommitWholeDomainMonitors(model, domain), 2);
  EXPECT_EQ(test::CommitWholePairings(model), 4);
  const CommitFileScan scan = Scan();
  ASSERT_EQ(scan.records.size(), 4u);
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"DD_Monitor", 196}, {"DWG_Monitor", 68}, {"MonResPair", 8192}, {"MonResPair", 8192}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scan.records[i].head.Kind(), expected[i].first);
    EXPECT_EQ(scan.records[i].payload.size(), expected[i].second);
    EXPECT_EQ(scan.records[i].head.Sender(), "console");
  }
  EXPECT_TRUE(std::equal(scan.records[2].payload.begin(), scan.records[2].payload.end(),
                         model.PairingChain()->ToBytes().begin()));
}

// With a delta the lists' records carry it after their payload; the
// pairings' first block the whole change, every other block an empty delta.
TEST_F(ModelCommitTest, TheListHelpersSendTheirDeltaAfterThePayload) {
  DynamicData node(1);
  node.recordId = 77;
  node.AddMonitorId(5);
  DomainWorkGroup domain("corp", 3, nullptr);
  const IdDelta added = {{IdDeltaList::kMonitors, true, 5, {}}};
  const IdDelta removed = {{IdDeltaList::kResponses, false, 9, {}}};
  Pairings::Add(model.PairingChain(), 77, false, 9, 5);
  model.PairingChain()->SetNext(std::make_unique<Pairings>(kPairingsKindPairs));
  const std::vector<Pairing> read = UsedPairings(model.PairingChain());
  Pairings::Add(model.PairingChain(), 78, false, 9, 5);
  EXPECT_EQ(CommitNodeMonitorChange(model, node, added), 1);
  EXPECT_EQ(CommitDomainMonitorChange(model, domain, removed), 2);
  EXPECT_EQ(CommitPairingChange(model, read), 4);
  const CommitFileScan scan = Scan();
  ASSERT_EQ(scan.records.size(), 4u);
  const IdDelta pairing = {{IdDeltaList::kPairings, true, 0, Pairing{78, 9, 5}}};
  const struct {
    std::size_t payload;
    IdDelta delta;
  } expected[] = {{196, added}, {68, removed}, {8192, pairing}, {8192, {}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto trailing = scan.records[i].payload.subspan(expected[i].payload);
    const std::vector<std::uint8_t> bytes = EncodeIdDelta(expected[i].delta);
    EXPECT_TRUE(std::equal(trailing.begin(), trailing.end(), bytes.begin(), bytes.end())) << i;
  }
  const IdDeltaRead back = ReadIdDelta("MonResPair", scan.records[2].payload.subspan(8192));
  ASSERT_TRUE(back.valid) << back.reason;
  ASSERT_EQ(back.delta.size(), 1u);
  EXPECT_EQ(back.delta[0].pairing.target, 78u);
  EXPECT_TRUE(back.delta[0].added);
}

// The cut of a record a write never finished is written as asked and
// reported once: the administrator learns that a change was lost.
TEST_F(ModelCommitTest, ACutUnfinishedRecordIsReported) {
  const std::uint8_t payload[12] = {1};
  ASSERT_EQ(model.AppendCommitRecord("Merge", payload, sizeof(payload)), 1);
  {
    std::ofstream out(model.location.commitFile, std::ios::binary | std::ios::app);
    out << std::string(100, '\0');
  }
  EXPECT_EQ(model.AppendCommitRecord("Merge", payload, sizeof(payload)), 2);
  ASSERT_EQ(errors.Texts().size(), 1u);
  EXPECT_TRUE(errors.Texts()[0].starts_with("The commit file '" + model.location.commitFile + "' ended in 100 bytes"))
      << errors.Texts()[0];
  EXPECT_TRUE(Scan().Complete(image.size()));
  EXPECT_EQ(Scan().records.size(), 2u);
}

TEST_F(ModelCommitTest, FailureIsReportedAndAnswered) {
  model.location.commitFile = (folder.Path() / "no-such-folder" / "db_commit.bdat").string();
  const std::uint8_t payload[2] = {};
  EXPECT_EQ(model.AppendCommitRecord("_EngineB", payload, sizeof(payload)), kCommitNotOpened);
  ASSERT_EQ(errors.Texts().size(), 1u);
  EXPECT_EQ(errors.Texts()[0],
            "Could not commit data ('" + model.location.commitFile + "' could not be opened: No such file or directory)");
  EXPECT_EQ(model.commitCounter, 0u);
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Four consoles append 10,000 records each while the engine takes the file
// away once: every record is whole, counted once and in exactly one file.
TEST(CommitWriterTest, FourAppendersAndATakeOverLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kRecords = 10000;
  // Every append is flushed: on a memory file system the test shows the
  // protocol, not the disk's speed.
  const test::TempFolder folder(test::MemoryFolderRoot());
  const std::string primary = (folder.Path() / "db_commit.bdat").string();
  const std::string secondary = (folder.Path() / "db_2commit.bdat").string();
  const std::string helper = test::BuiltProgram("tests/model/commit_append_helper").string();

  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = Spawn({helper, primary, "console-" + std::to_string(w), std::to_string(kRecords)});
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  // The engine's turn once about a quarter of the records are in.
  const std::size_t recordSize = kCommitHeadSize + kNodeValues2PayloadSize;
  CommitTakeResult taken;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::error_code error;
    const auto size = std::filesystem::file_size(primary, error);
    if (!error && size >= recordSize * kWriters * kRecords / 4) {
      taken = TakeCommitFile(primary, secondary);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(taken.code, kCommitTaken) << taken.message;
  const Bytes takenImage = FileBytes(secondary);
  EXPECT_EQ(takenImage.size(), taken.size) << "nothing was appended after the takeover";

  std::map<std::string, std::set<std::uint32_t>> seen;
  std::size_t total = 0;
  for (const Bytes& image : {takenImage, FileBytes(primary)}) {
    const CommitFileScan scan = ScanCommitImage(image);
    EXPECT_TRUE(scan.Complete(image.size()));
    for (const CommitRecordView& record : scan.records) {
      ASSERT_EQ(record.head.Kind(), "DD_Values2");
      ASSERT_EQ(record.payload.size(), kNodeValues2PayloadSize);
      std::uint32_t number = 0;
      std::uint32_t complement = 0;
      std::memcpy(&number, record.payload.data(), 4);
      std::memcpy(&complement, record.payload.data() + 4, 4);
      ASSERT_EQ(complement, ~number) << "torn record";
      for (std::size_t b = 8; b < record.payload.size(); ++b) {
        ASSERT_EQ(record.payload[b], static_cast<std::uint8_t>(number + b));
      }
      EXPECT_TRUE(seen[record.head.Sender()].insert(number).second) << "record counted twice";
      ++total;
    }
  }
  EXPECT_EQ(total, static_cast<std::size_t>(kWriters * kRecords));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters));
  for (const auto& [sender, numbers] : seen) EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRecords)) << sender;
}

// A burst (one editor save) writes through one open of the file: the bytes
// and answers are those of the record-by-record path, the lock is held until
// the burst ends, and other paths are written as ever.
TEST(CommitWriterTest, BurstWritesTheRecordByRecordBytesUnderOneLock) {
  test::TempFolder folder;
  const std::string single = (folder.Path() / "single_commit.bdat").string();
  const std::string burst = (folder.Path() / "burst_commit.bdat").string();
  const std::string other = (folder.Path() / "other_commit.bdat").string();
  const std::vector<Bytes> records = {Record("DD_Monitor", "host", 220, 1), Record("DWG_Monitor", "host", 96, 2),
                                      Record("MonResPair", "host", 8192, 3), Record("Response", "host", 1536, 4),
                                      Record("Merge", "host", 0, 5)};
  ASSERT_EQ(AppendToCommitFile(burst, records[0]).code, kCommitAppended);  // an older record stays first
  ASSERT_EQ(AppendToCommitFile(single, records[0]).code, kCommitAppended);
  for (const Bytes& record : records) ASSERT_EQ(AppendToCommitFile(single, record).code, kCommitAppended);
  {
    CommitFileBurst scope(burst);
    for (const Bytes& record : records) {
      const CommitAppendResult result = AppendToCommitFile(burst, record);
      EXPECT_EQ(result.code, kCommitAppended) << result.message;
    }
    // The engine cannot take the file over while the burst holds it...
    EXPECT_EQ(TakeCommitFile(burst, burst + ".taken", {}, std::chrono::milliseconds(20)).code, kCommitTakeBusy);
    // ...while another path is appended to and taken over as ever.
    EXPECT_EQ(AppendToCommitFile(other, records[1]).code, kCommitAppended);
    EXPECT_EQ(TakeCommitFile(other, other + ".taken", {}, std::chrono::milliseconds(20)).code, kCommitTaken);
  }
  EXPECT_EQ(FileBytes(burst), FileBytes(single));
  EXPECT_EQ(TakeCommitFile(burst, burst + ".taken", {}, std::chrono::milliseconds(20)).code, kCommitTaken);
}

// A burst (one save of an editor) flushes its records once, when it ends,
// before anything is shown: from then on they outlive a power cut. A flush
// that fails cuts the whole burst back and is reported to the model that
// committed through it.
TEST(CommitWriterTest, ABurstIsOnTheDiskWhenItEnds) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "db_commit.bdat").string();
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  faulty->TrackPowerCuts(folder.Path().string());
  const CommitFileAccess access{faulty};
  ASSERT_EQ(AppendToCommitFile(path, Record("DD_SLA", "console", 64, 1), {}, access).code, kCommitAppended);
  EngineData model;
  model.location.commitFile = path;
  model.senderName = "console";
  model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  CollectingErrorReporter errors;
  model.SetErrorReporter(&errors);
  const std::uint8_t payload[12] = {2};
  faulty->Reset();
  {
    CommitFileBurst burst(path, {}, access);
    for (int i = 0; i < 3; ++i) ASSERT_GT(model.AppendCommitRecord("Merge", payload, sizeof(payload)), 0);
    const std::vector<std::string> log = faulty->Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("sync "); }),
              0);
  }
  EXPECT_EQ(faulty->Log().back(), "sync " + path) << "one flush, when the burst ends";
  faulty->CutPower();
  const Bytes saved = FileBytes(path);
  EXPECT_EQ(ScanCommitImage(saved).records.size(), 4u);
  EXPECT_TRUE(errors.Texts().empty());

  faulty->Reset();
  faulty->FailAt(2);  // two records written, then the burst's flush
  {
    CommitFileBurst burst(path, {}, access);
    for (int i = 0; i < 2; ++i) ASSERT_GT(model.AppendCommitRecord("Merge", payload, sizeof(payload)), 0);
  }
  EXPECT_EQ(FileBytes(path), saved) << "the burst's records were cut away";
  EXPECT_EQ(errors.Texts(),
            std::vector<std::string>{"Could not commit data ('" + path + "' could not be written: Input/output error)"});
}

// The flushes the double saw ("sync <file>" lines; folder flushes apart).
int CommitWriterSyncCount(const test::FaultyFileSystem& faulty) {
  const std::vector<std::string> log = faulty.Log();
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("sync "); }));
}

// A burst begun while one for the same file lives joins it: a second open
// of the file could not take the lock the outer burst holds. The records of
// both go out in order through one open, with one flush when the outer
// burst finishes; the inner burst's Finish leaves the flush to it.
TEST(CommitWriterTest, ANestedBurstForTheSameFileJoinsTheOuterOne) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "db_commit.bdat").string();
  const std::string other = (folder.Path() / "other_commit.bdat").string();
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  const CommitFileAccess access{faulty};
  const CommitRetryPolicy quick{2, std::chrono::milliseconds(10)};
  const std::vector<Bytes> records = {Record("DWG_Monitor", "host", 96, 1), Record("MonResPair", "host", 8192, 2),
                                      Record("DD_Monitor", "host", 220, 3)};
  {
    CommitFileBurst outer(path, quick, access);
    EXPECT_FALSE(outer.Joined());
    ASSERT_EQ(AppendToCommitFile(path, records[0]).code, kCommitAppended);
    {
      CommitFileBurst inner(path, quick, access);
      CommitFileBurst elsewhere(other, quick, access);  // another file: a burst of its own
      EXPECT_TRUE(inner.Joined());
      EXPECT_FALSE(elsewhere.Joined());
      const CommitAppendResult joined = AppendToCommitFile(path, records[1]);
      EXPECT_EQ(joined.code, kCommitAppended) << joined.message;
      EXPECT_EQ(AppendToCommitFile(other, records[1]).code, kCommitAppended);
      EXPECT_TRUE(inner.Finish().IsOk());
      EXPECT_EQ(CommitWriterSyncCount(*faulty), 0) << "the outer burst flushes the joined records";
    }
    ASSERT_EQ(AppendToCommitFile(path, records[2]).code, kCommitAppended);
    faulty->Reset();
    EXPECT_TRUE(outer.Finish().IsOk());
    EXPECT_EQ(CommitWriterSyncCount(*faulty), 1);
  }
  Bytes expected;
  for (const Bytes& record : records) expected.insert(expected.end(), record.begin(), record.end());
  EXPECT_EQ(FileBytes(path), expected);
  EXPECT_EQ(FileBytes(other), records[1]);
}

// A burst whose action failed is discarded: what it wrote is cut away and
// the cut flushed, so none of it reaches the engine, also after a power
// cut; the records before the burst stay. A joined burst discards the
// outer one's records with its own: the action fails as a whole.
TEST(CommitWriterTest, ADiscardedBurstLeavesNoRecordOfItEvenAfterAPowerCut) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "db_commit.bdat").string();
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  faulty->TrackPowerCuts(folder.Path().string());
  const CommitFileAccess access{faulty};
  ASSERT_EQ(AppendToCommitFile(path, Record("DD_SLA", "console", 64, 1), {}, access).code, kCommitAppended);
  const Bytes kept = FileBytes(path);
  for (const bool joined : {false, true}) {
    {
      CommitFileBurst outer(path, {}, access);
      ASSERT_EQ(AppendToCommitFile(path, Record("Merge", "console", 12, 2)).code, kCommitAppended);
      CommitFileBurst inner(path, {}, access);
      ASSERT_EQ(AppendToCommitFile(path, Record("Merge", "console", 12, 3)).code, kCommitAppended);
      EXPECT_TRUE((joined ? inner : outer).Discard().IsOk());
      EXPECT_EQ(FileBytes(path), kept) << joined;
    }
    EXPECT_EQ(FileBytes(path), kept) << "nothing was left to flush at the end; joined " << joined;
    faulty->CutPower(test::FaultyFileSystem::Unsynced::kZeros);
    EXPECT_EQ(FileBytes(path), kept) << joined;
  }
}

// A file that cannot be opened answers every record of a burst as the
// record-by-record path answers it, and nothing is written.
TEST(CommitWriterTest, BurstAnswersAsRecordByRecordWhenTheFileCannotBeOpened) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "a-folder");
  const CommitRetryPolicy quick{2, std::chrono::milliseconds(10)};
  const std::vector<std::string> paths = {"", (folder.Path() / "missing-folder" / "db_commit.bdat").string(),
                                          (folder.Path() / "a-folder").string()};
  const Bytes record = Record("DD_Monitor", "host", 220, 1);
  for (const std::string& path : paths) {
    const CommitAppendResult single = AppendToCommitFile(path, record, quick);
    ASSERT_EQ(single.code, kCommitNotOpened) << path;
    CommitFileBurst scope(path, quick);
    for (int i = 0; i < 3; ++i) {
      const CommitAppendResult inBurst = AppendToCommitFile(path, record, quick);
      EXPECT_EQ(inBurst.code, single.code) << path;
      EXPECT_EQ(inBurst.message, single.message) << path;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing-folder"));
}

}  // namespace
}  // namespace qv
