// The engine's take-over of the commit files: which file is applied, the
// answers, the pending mark, refused senders, cut records, a failed take,
// collisions as events, and consoles appending throughout take-overs.
#include "engine/core/engine_commit_files.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/model/commit_field_mark.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/port_mappings.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/named_pipe.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

extern char** environ;

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ValuesRecord(uint32_t nodeId, const std::string& sender) {
  uint8_t payload[kNodeValues2PayloadSize] = {};
  std::memcpy(payload, &nodeId, 4);
  return BuildCommitRecord(kCommitNodeValues2, sender, payload);
}

void Append(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class EngineCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t id = 1; id <= 5; ++id) {
      DynamicData node(1);
      node.recordId = id;
      node.basic.recordId = id;
      node.basic.domainId = 0xFFFF;
      node.SetName("pc" + std::to_string(id));
      model_.AppendDevice(std::make_unique<DynamicData>(node));
    }
    // The write-access list allows the consoles of the tests.
    uint32_t key = 0;
    for (const char* console : {"console", "console-a", "console-b"}) {
      PortMappingEntry entry;
      entry.key = ++key;
      entry.name = console;
      model_.EnsurePortTable(kPortMapWriteAccess).Add(entry, false);
    }
  }
  int Apply() {
    log_.clear();
    return ApplyEngineCommitFiles(model_, primary_, secondary_, &log_);
  }

  test::TempFolder folder_;
  std::string primary_ = (folder_.Path() / "net_commit.bdat").string();
  std::string secondary_ = (folder_.Path() / "net_2commit.bdat").string();
  EngineData model_;
  std::string log_;
};

TEST_F(EngineCommitTest, WhichFileIsAppliedAndWhatIsAnswered) {
  // No file at all.
  EXPECT_EQ(Apply(), kEngineCommitNone);
  EXPECT_NE(log_.find("Commit file (" + primary_ + ") not found."), std::string::npos);
  EXPECT_EQ(model_.secondaryApplied, 0);

  // The primary is taken over: renamed, applied, marked.
  Append(primary_, ValuesRecord(1, "console"));
  Append(primary_, ValuesRecord(2, "console"));
  EXPECT_EQ(Apply(), kEngineCommitTaken) << log_;
  EXPECT_EQ(model_.commitCounter, 2u) << log_;
  EXPECT_EQ(model_.secondaryApplied, 1);
  EXPECT_FALSE(std::filesystem::exists(primary_));
  EXPECT_TRUE(std::filesystem::exists(secondary_));

  // Both present (the secondary was not deleted): only the secondary is
  // applied; the primary waits for the next cycle.
  model_.secondaryApplied = 0;
  Append(primary_, ValuesRecord(3, "console"));
  EXPECT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_NE(log_.find("Recovery. Using secondary Commit file"), std::string::npos);
  EXPECT_EQ(model_.commitCounter, 2u) << log_;
  EXPECT_EQ(model_.secondaryApplied, 1);
  EXPECT_TRUE(std::filesystem::exists(primary_));

  // A primary of 30 bytes: taken over, answers 2, nothing applied.
  std::filesystem::remove(secondary_);
  std::filesystem::remove(primary_);
  Append(primary_, Bytes(30, 0));
  EXPECT_EQ(Apply(), kEngineCommitTaken);
  EXPECT_EQ(model_.commitCounter, 0u);
  EXPECT_TRUE(std::filesystem::exists(secondary_));
}

// Two consoles that read device 3 before either applied, each changing
// another field of its SLA block: each record marks its own field, and one
// cycle keeps both changes.
TEST_F(EngineCommitTest, TwoConsolesChangingDifferentFieldsKeepBothInOneCycle) {
  DynamicData& node = *model_.FindNode(nullptr, 3, false);
  node.SetWarrantyMonths(24);
  const auto read = NodeSlaPayload(node);
  for (const bool second : {false, true}) {
    DynamicData copy(node);
    if (second) {
      copy.SetCustomerNumber("CUST-9");
    } else {
      copy.SetWarrantyMonths(12);
    }
    const auto payload = NodeSlaPayload(copy);
    const std::optional<FieldMark> mark = ComputeFieldMark(kCommitNodeSla, payload, {read});
    ASSERT_TRUE(mark.has_value());
    Bytes marked(payload.begin(), payload.end());
    const Bytes trailer = EncodeFieldMark(*mark);
    marked.insert(marked.end(), trailer.begin(), trailer.end());
    Append(primary_, BuildCommitRecord(kCommitNodeSla, second ? "console-b" : "console-a", marked));
  }
  EXPECT_EQ(Apply(), kEngineCommitTaken) << log_;
  EXPECT_EQ(model_.commitCounter, 2u) << log_;
  EXPECT_EQ(node.warrantyMonths, 12);
  EXPECT_EQ(node.CustomerNumber(), "CUST-9");
}

TEST_F(EngineCommitTest, RefusedSendersAndCutRecordsAreSkipped) {
  // The write-access list as a list of refused senders naming "intruder".
  model_.SetPortTable(kPortMapWriteAccess, nullptr);
  PortMappingEntry entry;
  entry.key = 1;
  entry.name = "intruder";
  model_.EnsurePortTable(kPortMapWriteAccess).Add(entry, false);
  model_.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  ASSERT_FALSE(model_.IsCommitAllowed("intruder"));
  Append(primary_, ValuesRecord(1, "intruder"));
  Append(primary_, ValuesRecord(2, "console"));
  Bytes cut = ValuesRecord(3, "console");
  cut.resize(cut.size() - 5);
  Append(primary_, cut);
  EXPECT_EQ(Apply(), kEngineCommitTaken);
  EXPECT_EQ(model_.commitCounter, 1u);
  EXPECT_NE(log_.find("Commit from [intruder] ignored."), std::string::npos);

  // The same file left as the secondary: applied alone, cut end reported.
  EXPECT_EQ(Apply(), kCommitApplyTruncated);
  EXPECT_EQ(model_.commitCounter, 1u);
}

TEST_F(EngineCommitTest, AFailedTakeOverLeavesTheFilesAndAppliesNothing) {
  // The rename of the take-over fails: nothing is applied in place.
  Append(primary_, ValuesRecord(1, "console"));
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  faulty->FailAt(0);
  CommitFileAccess access;
  access.fileSystem = faulty;
  EXPECT_EQ(ApplyEngineCommitFiles(model_, primary_, secondary_, &log_, {}, access), kEngineCommitNone);
  EXPECT_NE(log_.find("not taken over"), std::string::npos) << log_;
  EXPECT_EQ(model_.commitCounter, 0u);
  EXPECT_EQ(model_.secondaryApplied, 0);
  EXPECT_TRUE(std::filesystem::exists(primary_));
  EXPECT_FALSE(std::filesystem::exists(secondary_));
  // The next cycle takes it over.
  EXPECT_EQ(Apply(), kEngineCommitTaken);
  EXPECT_EQ(model_.commitCounter, 1u);
}

TEST_F(EngineCommitTest, CreationCollisionsAreReported) {
  MonitorObject first;
  first.Image().id = 7;
  first.Image().revision = 1;
  first.SetName("from a");
  MonitorObject second;
  second.Image() = first.Image();
  second.SetName("from b");
  Append(primary_, BuildCommitRecord(kCommitMonitor, "console-a", first.ToBytes()));
  Append(primary_, BuildCommitRecord(kCommitMonitor, "console-b", second.ToBytes()));
  std::vector<CommitCollision> seen;
  EXPECT_EQ(ApplyEngineCommitFiles(model_, primary_, secondary_, nullptr,
                                   [&](const CommitCollision& c) { seen.push_back(c); }),
            kEngineCommitTaken);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, 7);
  EXPECT_EQ(seen[0].firstSender, "console-a");
  EXPECT_EQ(seen[0].secondSender, "console-b");
}

// A damaged file, taken over or recovered: the whole records before the
// damage are applied and nothing after it; a copy of the whole file is kept
// beside it before the secondary goes, and the damage is reported with its
// offset, what stands there, the bytes not applied and the copy's name.
TEST_F(EngineCommitTest, ADamagedFileIsAppliedUpToItsDamageKeptAndReported) {
  Bytes image = ValuesRecord(1, "console");
  const Bytes second = ValuesRecord(2, "console");
  image.insert(image.end(), second.begin(), second.end());
  const size_t whole = image.size();
  image.resize(whole + 816, 0);  // a page tail that never reached the disk
  const Bytes after = ValuesRecord(3, "console");
  image.insert(image.end(), after.begin(), after.end());
  for (const bool recovery : {false, true}) {
    SCOPED_TRACE(recovery ? "recovered secondary" : "taken primary");
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) std::filesystem::remove(entry);
    Append(recovery ? secondary_ : primary_, image);
    std::vector<EngineCommitDamage> reports;
    const int answer = ApplyEngineCommitFiles(model_, primary_, secondary_, &log_, {}, {},
                                              [&](const EngineCommitDamage& d) { reports.push_back(d); });
    EXPECT_EQ(answer, recovery ? kCommitApplyTruncated : kEngineCommitTaken);
    EXPECT_EQ(model_.commitCounter, 2u) << log_;
    EXPECT_EQ(model_.secondaryApplied, 1);
    ASSERT_EQ(reports.size(), 1u);
    const std::string kept = (folder_.Path() / "net_2commit_damaged_1.bdat").string();
    EXPECT_EQ(reports[0].damage.file, secondary_);
    EXPECT_EQ(reports[0].damage.offset, whole);
    EXPECT_EQ(reports[0].damage.bytes, 816 + after.size());
    EXPECT_EQ(reports[0].damage.reason, "zeros where a record head belongs");
    EXPECT_EQ(reports[0].keptAs, kept);
    EXPECT_EQ(FileBytes(kept), image);
    EXPECT_EQ(EngineCommitDamageText(reports[0]),
              "The commit file " + secondary_ + " is damaged from offset " + std::to_string(whole) +
                  " on (zeros where a record head belongs): the records before it were applied, the " +
                  std::to_string(816 + after.size()) + " bytes from there were not; the whole file is kept as " + kept);
    // The cycle's save deletes the secondary; the copy stays.
    EXPECT_TRUE(RemoveSecondaryCommitFile(secondary_));
    EXPECT_FALSE(std::filesystem::exists(secondary_));
    EXPECT_TRUE(std::filesystem::exists(kept));
    log_.clear();
  }
}

// A symbolic link to a file of another owner outside the folder (0600, bytes
// that are no records, so a read of it would be kept as a damaged copy), or
// a named pipe, at either commit name: the cycle neither reads nor waits for
// it, applies and copies nothing, and says the refusal once, whatever the
// log level. Each open runs on the test's own thread.
TEST_F(EngineCommitTest, ALinkOrAPipeAtACommitNameIsRefusedUnread) {
  test::TempFolder outside;
  const std::filesystem::path secret = outside.Path() / "secret";
  const std::string secretText = "the administrator's own text, no commit record";
  {
    std::ofstream out(secret, std::ios::binary);
    out << secretText;
  }
  std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const struct {
    const char* name;
    bool pipe;
    bool atSecondary;
  } cases[] = {
      {"a link at the secondary", false, true},
      {"a link at the primary", false, false},
      {"a pipe at the secondary", true, true},
      {"a pipe at the primary", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) std::filesystem::remove(entry);
    const std::string& at = c.atSecondary ? secondary_ : primary_;
    std::optional<test::NamedPipe> pipe;
    if (c.pipe) {
      pipe.emplace(at);
    } else {
      std::filesystem::create_symlink(secret, at);
    }
    std::vector<EngineCommitDamage> reports;
    std::vector<std::string> warnings;
    log_.clear();
    model_.commitCounter = 0;
    ApplyEngineCommitFiles(
        model_, primary_, secondary_, &log_, {}, {}, [&](const EngineCommitDamage& d) { reports.push_back(d); },
        [&](const std::string& text) { warnings.push_back(text); });
    EXPECT_EQ(model_.commitCounter, 0u) << log_;
    EXPECT_TRUE(reports.empty()) << log_;
    EXPECT_EQ(warnings.size(), 1u) << log_;
    for (const std::string& warning : warnings) {
      EXPECT_EQ(warning.rfind("The commit file " + at + " was refused and not read (", 0), 0u) << warning;
      EXPECT_NE(warning.find(c.pipe ? "named pipe" : "symbolic link"), std::string::npos) << warning;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      if (entry.is_symlink() || !entry.is_regular_file()) continue;  // what is planted, not a copy
      const Bytes bytes = FileBytes(entry.path().string());
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find(secretText), std::string::npos) << entry.path();
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "net_2commit_damaged_1.bdat"));
    if (pipe) {
      EXPECT_FALSE(pipe->Released());
    }
    const Bytes left = FileBytes(secret.string());
    EXPECT_EQ(std::string(left.begin(), left.end()), secretText);
  }
}

// Consoles append, the power fails while one more record is being written
// (the disk keeps the file's size, not its bytes), the consoles append again
// after the restart, and the engine's cycles take the files over: every
// record a console was told was written is applied once, none is lost, and
// no byte of the unfinished record is taken for one.
TEST_F(EngineCommitTest, EveryRecordAnsweredAsWrittenOutlivesAPowerCut) {
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  faulty->TrackPowerCuts(folder_.Path().string());
  CommitFileAccess access;
  access.fileSystem = faulty;
  const auto commit = [&](uint32_t id) {
    return AppendToCommitFile(primary_, ValuesRecord(id, "console"), {}, access);
  };
  ASSERT_EQ(commit(1).code, kCommitAppended);
  ASSERT_EQ(commit(2).code, kCommitAppended);
  Append(primary_, ValuesRecord(3, "console"));  // being written when the power fails
  faulty->CutPower(test::FaultyFileSystem::Unsynced::kZeros);

  const CommitAppendResult afterRestart = commit(4);
  ASSERT_EQ(afterRestart.code, kCommitAppended);
  EXPECT_NE(afterRestart.notice.find("moved to"), std::string::npos) << afterRestart.notice;
  ASSERT_EQ(commit(5).code, kCommitAppended);

  std::vector<EngineCommitDamage> reports;
  EXPECT_EQ(ApplyEngineCommitFiles(model_, primary_, secondary_, &log_, {}, access,
                                   [&](const EngineCommitDamage& d) { reports.push_back(d); }),
            kEngineCommitTaken);
  EXPECT_EQ(model_.commitCounter, 4u) << log_;
  EXPECT_TRUE(reports.empty()) << EngineCommitDamageText(reports[0]);
  const Bytes taken = FileBytes(secondary_);
  const CommitFileScan scan = ScanCommitImage(taken);
  std::vector<uint32_t> ids;
  for (const CommitRecordView& record : scan.records) {
    uint32_t id = 0;
    std::memcpy(&id, record.payload.data(), 4);
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 4, 5}));

  // The cycle saves and deletes the secondary; a power cut then brings
  // nothing back for the next cycle to apply again.
  ASSERT_TRUE(RemoveSecondaryCommitFile(secondary_, access));
  faulty->CutPower();
  EXPECT_FALSE(std::filesystem::exists(secondary_));
  EXPECT_FALSE(std::filesystem::exists(primary_));
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Two consoles append throughout several take-overs: every record is
// applied in exactly one cycle or waits in the new primary.
TEST_F(EngineCommitTest, ConsolesAppendingThroughoutTakeOversLoseNothing) {
  constexpr int kRecords = 3000;
  // Every append is flushed: on a memory file system the test shows the
  // protocol, not the disk's speed.
  const test::TempFolder memory(test::MemoryFolderRoot());
  primary_ = (memory.Path() / "net_commit.bdat").string();
  secondary_ = (memory.Path() / "net_2commit.bdat").string();
  const std::string helper = test::BuiltProgram("tests/model/commit_append_helper").string();
  std::vector<pid_t> children;
  for (const char* sender : {"console-a", "console-b"}) {
    const pid_t pid = Spawn({helper, primary_, sender, std::to_string(kRecords)});
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  std::map<std::string, std::set<uint32_t>> seen;
  uint64_t expectedApplied = 0, applied = 0;
  const auto account = [&](const Bytes& image) {
    const CommitFileScan scan = ScanCommitImage(image);
    EXPECT_TRUE(scan.Complete(image.size()));
    for (const CommitRecordView& record : scan.records) {
      uint32_t number = 0;
      std::memcpy(&number, record.payload.data(), 4);
      EXPECT_TRUE(seen[record.head.Sender()].insert(number).second) << "applied twice";
      if (number >= 1 && number <= 5) ++expectedApplied;
    }
  };
  bool running = true;
  int cycles = 0;
  while (running) {
    running = false;
    for (pid_t pid : children) {
      if (::waitpid(pid, nullptr, WNOHANG) == 0) running = true;
    }
    // One cycle: take over, apply, then delete the secondary after the save.
    const int answer = Apply();
    if (answer == kEngineCommitTaken) {
      ++cycles;
      applied += model_.commitCounter;
      account(FileBytes(secondary_));
      std::filesystem::remove(secondary_);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (std::filesystem::exists(primary_)) {
    ASSERT_EQ(Apply(), kEngineCommitTaken);
    applied += model_.commitCounter;
    account(FileBytes(secondary_));
  }
  EXPECT_GE(cycles, 2);
  EXPECT_EQ(seen["console-a"].size(), static_cast<size_t>(kRecords));
  EXPECT_EQ(seen["console-b"].size(), static_cast<size_t>(kRecords));
  EXPECT_EQ(applied, expectedApplied);
}

}  // namespace
}  // namespace qv
