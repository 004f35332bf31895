#include "engine/core/statistics_writer.h"

#include <gmock/gmock.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "common/presentation/graph_file_reader.h"
#include "common/presentation/statistics_file.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "platform/forwarding_file_system.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/model_nodes.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::vector<std::string> kNames{"Title", "Time", "A", "B"};

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

uint32_t WordAt(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
  return value;
}

class StatisticsFileAppendTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "sub/dir/stats.ys3") const { return (folder_.Path() / name).string(); }
  static int32_t Append(const std::string& path, std::initializer_list<int64_t> row, int32_t kind = kStatisticsValue32,
                        const std::vector<std::string>& names = kNames,
                        const std::shared_ptr<FileSystem>& fileSystem = nullptr, std::string* error = nullptr) {
    const std::vector<int64_t> values(row);
    return AppendStatisticsRow(path, names, values, kind, 1, nullptr, error, fileSystem);
  }
  static std::size_t Rows(const std::string& path) {
    GraphList graphs;
    GraphFileInfo info;
    return ReadGraphFile(path, graphs, &info) >= 0 ? info.rows : 0;
  }
  TempFolder folder_;
};

TEST_F(StatisticsFileAppendTest, ANewFileGetsItsWholeHeaderThenRowsFollow) {
  bool created = false;
  const std::vector<int64_t> row{1000, 5, -1};
  ASSERT_EQ(AppendStatisticsRow(Path(), kNames, row, kStatisticsValue32, 1, &created, nullptr), 1);
  EXPECT_TRUE(created);
  ASSERT_EQ(AppendStatisticsRow(Path(), kNames, std::vector<int64_t>{1001, 6, 7}, kStatisticsValue32, 0, &created,
                                nullptr),
            1);
  EXPECT_FALSE(created);
  const std::string bytes = EngineTest::ReadFile(Path());
  ASSERT_EQ(bytes.size(), 48u + 3 * 32 + 2 * 12);
  EXPECT_EQ(WordAt(bytes, 0), kStatisticsFileVersion);
  EXPECT_EQ(WordAt(bytes, 4), 3u);
  EXPECT_EQ(WordAt(bytes, 8), 0u);
  EXPECT_EQ(WordAt(bytes, 12), 1u);  // the header keeps the flags it was created with
  EXPECT_EQ(bytes.substr(16, 6), std::string("Title\0", 6));
  EXPECT_EQ(bytes.substr(112, 2), std::string("B\0", 2));
  EXPECT_EQ(WordAt(bytes, 144), 1000u);
  EXPECT_EQ(WordAt(bytes, 152), 0xFFFFFFFFu);
  EXPECT_EQ(WordAt(bytes, 164), 7u);
  EXPECT_EQ((fs::status(Path()).permissions() & fs::perms::all), fs::perms(0660));
}

TEST_F(StatisticsFileAppendTest, RepairsWhatACrashLeftAndRefusesForeignHeaders) {
  const std::string header = EncodeStatisticsHeader("Title", {"Time", "A", "B"}, kStatisticsValue32, 1);
  const std::string row(12, '\x01');
  const struct {
    const char* what;
    std::string before;
    int32_t result;
    std::size_t rowsAfter;  // whole rows after the append
  } cases[] = {
      {"a trailing part of a row is cut first", header + row + row.substr(0, 5), 1, 2},
      {"an empty file left by a crash gets its header", "", 1, 1},
      {"a header cut short gets its header again", header.substr(0, 20), 1, 1},
      {"another column count", EncodeStatisticsHeader("Title", {"Time", "A"}, 0, 1) + std::string(8, '\0'), -1, 1},
      {"another value kind", EncodeStatisticsHeader("Title", {"Time", "A", "B"}, 1, 1) + std::string(24, '\0'), -1, 1},
      {"not a statistics file", std::string(12, 'x'), -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(fs::path(Path()).parent_path());
    std::ofstream(Path(), std::ios::binary | std::ios::trunc) << c.before;
    std::string error;
    EXPECT_EQ(Append(Path(), {1, 2, 3}, kStatisticsValue32, kNames, nullptr, &error), c.result);
    if (c.result < 0) {
      EXPECT_EQ(EngineTest::ReadFile(Path()), c.before);  // untouched
      EXPECT_FALSE(error.empty());
    } else {
      const std::string after = EngineTest::ReadFile(Path());
      EXPECT_EQ(after.substr(0, header.size()), header);
      EXPECT_EQ((after.size() - header.size()) % 12, 0u);
      EXPECT_EQ(Rows(Path()), c.rowsAfter);
    }
  }
}

// A file system that counts the reads of the files it opens.
class StatisticsReadCountingFileSystem final : public ForwardingFileSystem {
 public:
  int reads = 0;

 private:
  class Counted final : public ForwardingFile {
   public:
    Counted(std::unique_ptr<File> inner, int& reads) : ForwardingFile(std::move(inner)), reads_(reads) {}
    Result<std::size_t> ReadAt(void* destination, std::size_t size, std::uint64_t offset) override {
      ++reads_;
      return ForwardingFile::ReadAt(destination, size, offset);
    }

   private:
    int& reads_;
  };
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    return std::make_unique<Counted>(std::move(file), reads);
  }
};

// A file the appender knows takes its next row without a header read; one
// changed behind its back (replaced, removed, cut or added to) is checked
// in full as before, so the repair rules hold for it.
TEST_F(StatisticsFileAppendTest, AKnownFileSkipsItsHeaderCheckUntilItChangesBehindTheAppender) {
  const std::string header = EncodeStatisticsHeader("Title", {"Time", "A", "B"}, kStatisticsValue32, 1);
  const std::string row(12, '\x02');
  const struct {
    const char* what;
    std::function<void(const std::string& path)> change;  // between two appends; null: none
    int32_t result;
    int headerReads;          // of the second append
    std::string afterChange;  // the file once changed (what the second append found)
    std::size_t rowsAfter;
  } cases[] = {
      {"left as it was", nullptr, 1, 0, "", 2},
      {"replaced by a file of another shape",
       [](const std::string& path) {
         const std::string other = path + ".new";
         std::ofstream(other, std::ios::binary)
             << EncodeStatisticsHeader("Title", {"Time", "A"}, kStatisticsValue32, 1) + std::string(8, '\0');
         fs::rename(other, path);
       },
       -1, 1, EncodeStatisticsHeader("Title", {"Time", "A"}, kStatisticsValue32, 1) + std::string(8, '\0'), 1},
      {"removed", [](const std::string& path) { fs::remove(path); }, 1, 1, "", 1},
      {"a part of a row added", [](const std::string& path) {
         std::ofstream(path, std::ios::binary | std::ios::app) << "xyz";
       }, 1, 1, "", 2},
      {"cut to its header", [&header](const std::string& path) { fs::resize_file(path, header.size()); }, 1, 1, "",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_.Path() / "sub");
    KnownStatisticsFiles known;
    auto files = std::make_shared<StatisticsReadCountingFileSystem>();
    const std::vector<int64_t> first{1, 2, 3};
    ASSERT_EQ(AppendStatisticsRow(Path(), kNames, first, kStatisticsValue32, 1, nullptr, nullptr, files, &known), 1);
    ASSERT_NE(known.Find(Path()), nullptr);
    if (c.change) c.change(Path());
    files->reads = 0;
    std::string error;
    const std::vector<int64_t> second{4, 5, 6};
    EXPECT_EQ(AppendStatisticsRow(Path(), kNames, second, kStatisticsValue32, 1, nullptr, &error, files, &known),
              c.result)
        << error;
    EXPECT_EQ(files->reads, c.headerReads);
    if (c.result < 0) {
      EXPECT_EQ(EngineTest::ReadFile(Path()), c.afterChange);
      EXPECT_EQ(known.Find(Path()), nullptr);
      continue;
    }
    const std::string after = EngineTest::ReadFile(Path());
    EXPECT_EQ(after.substr(0, header.size()), header);
    EXPECT_EQ(after.size(), header.size() + c.rowsAfter * 12);
    ASSERT_NE(known.Find(Path()), nullptr);
    EXPECT_EQ(known.Find(Path())->end, after.size());
  }
}

// The known files stay found through the table's doublings: every path
// keeps its own entry, a forgotten one is gone until remembered again, and
// an entry found before the table grew is the one found after.
TEST(KnownStatisticsFilesTest, EveryFileKeepsItsEntryAsTheTableGrows) {
  KnownStatisticsFiles known;
  const auto path = [](int i) { return "/data/Devices/node" + std::to_string(i) + "/Ping.ys3"; };
  const auto entryOf = [](int i) {
    KnownStatisticsFiles::Entry entry;
    entry.identity = {1, static_cast<std::uint64_t>(i) + 100};
    entry.end = static_cast<std::uint64_t>(i) * 12;
    entry.headerSize = 64;
    entry.rowSize = 12;
    entry.kind = i % 3;
    return entry;
  };
  known.Remember(path(0), entryOf(0));
  const KnownStatisticsFiles::Entry* first = known.Find(path(0));
  constexpr int kFiles = 5000;
  for (int i = 1; i < kFiles; ++i) known.Remember(path(i), entryOf(i));
  EXPECT_EQ(known.Find(path(0)), first);
  for (int i = 0; i < kFiles; i += 7) known.Forget(path(i));
  EXPECT_EQ(known.Size(), static_cast<std::size_t>(kFiles - (kFiles + 6) / 7));
  for (int i = 0; i < kFiles; ++i) {
    const KnownStatisticsFiles::Entry* found = known.Find(path(i));
    if (i % 7 == 0) {
      EXPECT_EQ(found, nullptr) << i;
      continue;
    }
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->identity, entryOf(i).identity) << i;
    EXPECT_EQ(found->end, entryOf(i).end) << i;
    EXPECT_EQ(found->kind, entryOf(i).kind) << i;
  }
  EXPECT_EQ(known.Find("/data/Devices/unknown/Ping.ys3"), nullptr);
  known.Remember(path(7), entryOf(8));
  ASSERT_NE(known.Find(path(7)), nullptr);
  EXPECT_EQ(known.Find(path(7))->end, entryOf(8).end);
  EXPECT_EQ(known.Size(), static_cast<std::size_t>(kFiles - (kFiles + 6) / 7 + 1));
}

// A file system that counts the creations of folders.
class FolderCountingFileSystem final : public ForwardingFileSystem {
 public:
  int creations = 0;
  Status CreateFolders(const std::string& path) override {
    ++creations;
    return ForwardingFileSystem::CreateFolders(path);
  }
};

// A device's folder is made only when a file in it is missing, once for all
// its files; a later cycle (a new appender over the files the first one
// left) makes none; a folder that went behind the appender's back is made
// again.
TEST_F(StatisticsFileAppendTest, ADevicesFolderIsLookedAtAndMadeOnlyWhenAFileInItIsMissing) {
  const std::string folder = Path("Devices/pc1/");
  const std::vector<std::string> files{"Ping.ys3", "CPU.ys3", "RAM.ys3"};
  const auto appendAll = [&](KnownStatisticsFiles& known, FolderCountingFileSystem& counted,
                             const std::vector<std::string>& names) {
    const std::vector<int64_t> row{1, 2, 3};
    for (const std::string& name : names) {
      std::string error;
      EXPECT_EQ(AppendStatisticsRow(folder + name, kNames, row, kStatisticsValue32, 1, nullptr, &error,
                                    std::shared_ptr<FileSystem>(&counted, [](FileSystem*) {}), &known),
                1)
          << name << ": " << error;
    }
  };
  const struct {
    const char* what;
    std::function<void()> before;  // what the folder holds then; null: as the last case left it
    std::vector<std::string> appended;
    bool newAppender;  // a new engine (a later cycle)
    int creations;
    bool made;
  } cases[] = {
      {"a new device: its folder is missing", [&] { fs::remove_all(folder); }, files, true, 1, true},
      {"a second cycle over what the first left", nullptr, files, true, 0, false},
      {"a file that is new in a folder that is there", [&] { fs::remove(folder + "CPU.ys3"); }, {"Ping.ys3", "CPU.ys3"},
       true, 0, false},
      {"the folder removed behind the appender", [&] { fs::remove_all(folder); }, {"RAM.ys3"}, false, 1, true},
  };
  KnownStatisticsFiles known;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) c.before();
    if (c.newAppender) known = KnownStatisticsFiles();
    FolderCountingFileSystem counted;
    appendAll(known, counted, c.appended);
    EXPECT_EQ(counted.creations, c.creations);
    EXPECT_EQ(known.MadeFolder(folder), c.made);
    for (const std::string& name : c.appended) EXPECT_GE(Rows(folder + name), 1u) << name;
  }
}

TEST_F(StatisticsFileAppendTest, AShortWriteIsCutBackAndLaterRowsStayAligned) {
  ASSERT_EQ(Append(Path(), {1, 2, 3}), 1);
  auto faulty = std::make_shared<FaultyFileSystem>();
  faulty->FailAt(0);  // the row's write stores half its bytes and fails
  EXPECT_EQ(Append(Path(), {4, 5, 6}, kStatisticsValue32, kNames, faulty), -1);
  EXPECT_EQ(fs::file_size(Path()), 48u + 96 + 12);
  ASSERT_EQ(Append(Path(), {7, 8, 9}), 1);
  GraphList graphs;
  ASSERT_EQ(ReadGraphFile(Path(), graphs), 2);
  ASSERT_EQ(graphs[0]->Points().size(), 2u);
  EXPECT_EQ(graphs[0]->Points()[1].y, 8.0);
}

TEST_F(StatisticsFileAppendTest, EveryFailingStepOfACreationLeavesNoFileOrAWholeHeader) {
  auto faulty = std::make_shared<FaultyFileSystem>();
  ASSERT_EQ(Append(Path("count.ys3"), {1, 2, 3}, kStatisticsValue32, kNames, faulty), 1);
  const int operations = faulty->Operations();
  for (int k = 0; k < operations; ++k) {
    SCOPED_TRACE(k);
    fs::remove(Path("new.ys3"));
    faulty->Reset();
    faulty->FailAt(k);
    EXPECT_EQ(Append(Path("new.ys3"), {1, 2, 3}, kStatisticsValue32, kNames, faulty), -1);
    if (fs::exists(Path("new.ys3"))) {
      const auto size = fs::file_size(Path("new.ys3"));
      EXPECT_TRUE(size == 48u + 96 || size == 48u + 96 + 12) << size;
    }
  }
}

TEST_F(StatisticsFileAppendTest, RefusesPathsItMayNotWrite) {
  EXPECT_EQ(Append("stats.ys3", {1, 2, 3}), -4);
  std::ofstream(Path("blocker")) << "a file where a folder should be";
  EXPECT_EQ(Append(Path("blocker/stats.ys3"), {1, 2, 3}), -3);
  // A link in the script folder is not followed to its target.
  const std::string target = Path("target.ys3");
  std::ofstream(target) << "keep";
  fs::create_symlink(target, Path("link.ys3"));
  EXPECT_EQ(Append(Path("link.ys3"), {1, 2, 3}), -1);
  EXPECT_EQ(EngineTest::ReadFile(target), "keep");
  EXPECT_EQ(Append(Path(), {1, 2}), -2);  // a row of another width
}

// Below the script folder no link is followed: not at the file, not at a
// folder on the way (one made or one found); a pipe in place of a folder is
// refused at once. Nothing outside changes.
TEST_F(StatisticsFileAppendTest, BelowTheScriptFolderNoLinkOnTheWayIsFollowed) {
  TempFolder outside;
  const std::string script = Path("script");
  fs::create_directories(script + "/Devices");
  fs::create_symlink(outside.Path(), script + "/Devices/pc1");
  fs::create_symlink(outside.Path(), script + "/Linked");
  ASSERT_EQ(::mkfifo((script + "/Devices/pc2").c_str(), 0600), 0);
  const std::vector<int64_t> row{1, 2, 3};
  const struct {
    std::string path;
    int32_t result;
  } cases[] = {
      {script + "/Devices/pc1/Ping.ys3", -1},
      {script + "/Linked/Devices/pc3/Ping.ys3", -1},
      {script + "/Devices/pc2/Ping.ys3", -1},
  };
  // The script folder as the engine holds it: reached once, then every
  // part below it from its descriptor.
  const UniqueFd held(::open(script.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(held.IsOpen());
  const ReachedFolder root{held.Get(), script + "/"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(AppendStatisticsRow(c.path, kNames, row, kStatisticsValue32, 1, nullptr, &error, nullptr, nullptr, &root),
              c.result);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  // A path that is not below the held folder is not written.
  std::string error;
  EXPECT_EQ(AppendStatisticsRow(outside.Path().string() + "/Ping.ys3", kNames, row, kStatisticsValue32, 1, nullptr,
                                &error, nullptr, nullptr, &root),
            -1);
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  EXPECT_EQ(AppendStatisticsRow(script + "/Devices/pc4/Ping.ys3", kNames, row, kStatisticsValue32, 1, nullptr, nullptr,
                                nullptr, nullptr, &root),
            1);
  // The script folder's path swapped for a link afterwards changes nothing:
  // the rows go on into the folder held.
  fs::rename(script, script + ".moved");
  fs::create_symlink(outside.Path(), script);
  EXPECT_EQ(AppendStatisticsRow(script + "/Devices/pc4/Ping.ys3", kNames, row, kStatisticsValue32, 1, nullptr, nullptr,
                                nullptr, nullptr, &root),
            1);
  EXPECT_EQ(AppendStatisticsRow(script + "/Devices/pc5/Ping.ys3", kNames, row, kStatisticsValue32, 1, nullptr, nullptr,
                                nullptr, nullptr, &root),
            1);
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  EXPECT_EQ(Rows(script + ".moved/Devices/pc4/Ping.ys3"), 2u);
  EXPECT_EQ(Rows(script + ".moved/Devices/pc5/Ping.ys3"), 1u);
}

class StatisticsWriterTest : public EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    engine_ = std::make_unique<ScanningEngine>(EngineSetup());
    engine_->Settings().Settings().databaseScript = Script();
    EngineDataStore& store = engine_->Model().store;
    store.logLevel = 9;
    store.engineOptions = kEngineOptionServiceLog | kEngineOptionTrendInformation | kEngineOptionPerNodeFolders;
  }
  std::string Script() const { return Folder() + "script/"; }
  DynamicData& AddNode(std::unique_ptr<DynamicData> node) {
    node->optionsB |= kDdOptionBGraphs;
    return *engine_->Model().AppendNode(std::move(node));
  }
  static uint32_t FileFlags(const std::string& path) { return WordAt(ReadFile(path), 12); }
  static std::vector<double> LastValues(const std::string& path) {
    GraphList graphs;
    std::vector<double> values;
    if (ReadGraphFile(path, graphs) < 0) return values;
    for (const auto& graph : graphs) values.push_back(graph->Points().back().y);
    return values;
  }

  std::unique_ptr<ScanningEngine> engine_;
};

TEST_F(StatisticsWriterTest, DevicesWriteThePingProcessorAndMemoryRowsTheyHave) {
  DynamicData& answering = AddNode(MakeNode(1, 10, "pc1", -1));
  answering.basic.pingResult = 0x1000 | 23;
  answering.basic.SetCpuLoad(42);
  answering.processorMhz = 2400;
  answering.plus.identity.memoryMb = 8192;
  answering.memoryInUseMb = 3000;
  DynamicData& silent = AddNode(MakeNode(1, 11, "pc2", -1));
  silent.basic.pingResult = 0x8000 | 0x1000;
  silent.basic.cpuLoad = 0x80 | 30;  // stale: reads 0 while offline
  silent.plus.identity.memoryMb = 4096;
  WriteNodeStatistics(*engine_, answering);
  WriteNodeStatistics(*engine_, silent);

  const std::string pc1 = Script() + "Devices/pc1/";
  const std::string pc2 = Script() + "Devices/pc2/";
  EXPECT_EQ(LastValues(pc1 + "Ping.ys3"), std::vector<double>{23});
  EXPECT_EQ(LastValues(pc1 + "CPU.ys3"), (std::vector<double>{42, 2400}));
  EXPECT_EQ(LastValues(pc1 + "RAM.ys3"), (std::vector<double>{3000, 8192}));
  for (const char* file : {"Ping.ys3", "CPU.ys3", "RAM.ys3"}) EXPECT_EQ(FileFlags(pc1 + file), 1u) << file;
  EXPECT_EQ(LastValues(pc2 + "Ping.ys3"), std::vector<double>{-1});
  EXPECT_FALSE(fs::exists(pc2 + "CPU.ys3"));
  EXPECT_FALSE(fs::exists(pc2 + "RAM.ys3"));
  GraphList graphs;
  GraphFileInfo info;
  ASSERT_EQ(ReadGraphFile(pc1 + "CPU.ys3", graphs, &info), 2);
  EXPECT_EQ(info.header.title, "Processor");
  EXPECT_EQ(info.header.names, (std::vector<std::string>{"Time", "Load (%)", "Frequency (MHz)"}));
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("Creating statistics file"));
}

TEST_F(StatisticsWriterTest, UsersWriteTheirUsageRowAndLoseTheOldUsageFile) {
  auto domain = std::make_unique<DomainWorkGroup>("corp", 5, nullptr);
  engine_->Model().AppendDomain(std::move(domain));
  DynamicData& user = AddNode(MakeNode(0, 20, "alice", 5));
  user.devicesInUse = 2;
  user.basic.devicesUsed = 3;
  const std::string folder = Script() + "Users/corp_alice/";
  fs::create_directories(folder);
  std::ofstream(folder + "DeviceUsage.ys3") << "old";
  // A device's processor file written first must not lend its flags.
  DynamicData& device = AddNode(MakeNode(1, 21, "pc9", 5));
  device.basic.pingResult = 0x1005;
  WriteNodeStatistics(*engine_, device);
  WriteNodeStatistics(*engine_, user);
  EXPECT_FALSE(fs::exists(folder + "DeviceUsage.ys3"));
  EXPECT_EQ(LastValues(folder + "UserStatistics.ys3"), (std::vector<double>{2, 3}));
  EXPECT_EQ(FileFlags(folder + "UserStatistics.ys3"), 0u);
}

// The former usage file is removed in the user's own folder, reached below
// the script folder: a user's folder that is a link to another folder, or a
// pipe at the name, removes nothing outside and is said once a cycle;
// trends on or off, as the rows' folder is opened or not.
TEST_F(StatisticsWriterTest, TheOldUsageFileIsRemovedOnlyInTheUsersOwnFolder) {
  engine_->Model().AppendDomain(std::make_unique<DomainWorkGroup>("corp", 5, nullptr));
  TempFolder outside;
  std::ofstream(outside.Path() / "DeviceUsage.ys3") << "someone else's";
  fs::create_directories(Script() + "Users");
  fs::create_symlink(outside.Path(), Script() + "Users/corp_mallory");
  const std::string bob = Script() + "Users/corp_bob/";
  fs::create_directories(bob);
  ASSERT_EQ(::mkfifo((bob + "DeviceUsage.ys3").c_str(), 0600), 0);
  const std::string carol = Script() + "Users/corp_carol/";
  fs::create_directories(carol);
  std::ofstream(carol + "DeviceUsage.ys3") << "old";
  for (const bool trends : {false, true}) {
    SCOPED_TRACE(trends);
    if (trends) {
      engine_->Model().store.engineOptions |= kEngineOptionTrendInformation;
    } else {
      engine_->Model().store.engineOptions &= ~kEngineOptionTrendInformation;
    }
    for (int round = 0; round < 2; ++round) {
      for (const char* name : {"mallory", "bob", "carol"}) {
        DynamicData& user = AddNode(MakeNode(0, 20, name, 5));
        WriteNodeStatistics(*engine_, user);
      }
    }
    EXPECT_EQ(ReadFile((outside.Path() / "DeviceUsage.ys3").string()), "someone else's");
    EXPECT_TRUE(fs::is_fifo(bob + "DeviceUsage.ys3"));
    EXPECT_FALSE(fs::exists(carol + "DeviceUsage.ys3"));
    std::ofstream(carol + "DeviceUsage.ys3") << "old";
  }
  const std::string log = ReadFile(LogPath());
  EXPECT_EQ(CountOf(log, "Cannot remove " + Script() + "Users/corp_mallory/DeviceUsage.ys3"), 1) << log;
  EXPECT_EQ(CountOf(log, "Cannot remove " + bob + "DeviceUsage.ys3"), 1) << log;
}

TEST_F(StatisticsWriterTest, TrendOffWritesNoFileButRefreshesTheFolderBits) {
  engine_->Model().store.engineOptions &= ~kEngineOptionTrendInformation;
  DynamicData& device = AddNode(MakeNode(1, 10, "pc1", -1));
  device.basic.pingResult = 0x1005;
  device.flags |= kDdEventsFileExists;
  const std::string folder = Script() + "Devices/pc1/";
  fs::create_directories(folder);
  std::ofstream(folder + "Notes.rtf") << "{\\rtf1}";
  WriteNodeStatistics(*engine_, device);
  EXPECT_NE(device.flags & kDdNotesFileExists, 0u);
  EXPECT_EQ(device.flags & kDdEventsFileExists, 0u);
  EXPECT_FALSE(fs::exists(folder + "Ping.ys3"));
  const std::vector<int64_t> row{1, 2};
  EXPECT_EQ(WriteStatisticsRow(*engine_, "net.ys3", {"T", "Time", "V"}, row, 0, 0), -1);
  EXPECT_FALSE(fs::exists(Script() + "net.ys3"));
  // Without per-node folders nothing is looked at.
  engine_->Model().store.engineOptions = kEngineOptionTrendInformation;
  fs::remove(folder + "Notes.rtf");
  WriteNodeStatistics(*engine_, device);
  EXPECT_NE(device.flags & kDdNotesFileExists, 0u);
  EXPECT_FALSE(fs::exists(folder + "Ping.ys3"));
}

// The notes and events bits follow the folder whether or not its rows'
// append had to make it or a file in it.
TEST_F(StatisticsWriterTest, TheFolderBitsHoldForANewFolderAndForNewFilesInAnOldOne) {
  DynamicData& fresh = AddNode(MakeNode(1, 10, "pc1", -1));
  DynamicData& old = AddNode(MakeNode(2, 10, "pc2", -1));
  for (DynamicData* device : {&fresh, &old}) {
    device->basic.pingResult = 0x1005;
    device->flags |= kDdNotesFileExists | kDdEventsFileExists;
  }
  fresh.flags &= ~kDdEventsFileExists;
  const std::string oldFolder = Script() + "Devices/pc2/";
  fs::create_directories(oldFolder);
  std::ofstream(oldFolder + "Notes.rtf") << "{\\rtf1}";
  std::ofstream(oldFolder + "Events.csv") << "a line\r\n";
  WriteNodeStatistics(*engine_, fresh);
  EXPECT_TRUE(engine_->StatisticsFiles().MadeFolder(Script() + "Devices/pc1/"));
  WriteNodeStatistics(*engine_, old);
  EXPECT_FALSE(engine_->StatisticsFiles().MadeFolder(oldFolder));
  EXPECT_EQ(fresh.flags & (kDdNotesFileExists | kDdEventsFileExists), 0u);
  EXPECT_EQ(old.flags & (kDdNotesFileExists | kDdEventsFileExists), kDdNotesFileExists | kDdEventsFileExists);
  EXPECT_TRUE(fs::exists(Script() + "Devices/pc1/Ping.ys3"));
  EXPECT_TRUE(fs::exists(oldFolder + "Ping.ys3"));
}

// The save keeps only the folder of the last missing file: a pass over many
// new devices holds no folder of each, and a device whose folder another
// device's file followed still publishes its next new file (the folder is
// looked at once more).
TEST_F(StatisticsFileAppendTest, OnlyTheLastNewFilesFolderIsKept) {
  KnownStatisticsFiles known;
  const std::vector<int64_t> row{1, 2, 3};
  const auto append = [&](const std::string& path) {
    std::string error;
    EXPECT_EQ(AppendStatisticsRow(path, kNames, row, kStatisticsValue32, 1, nullptr, &error, nullptr, &known), 1)
        << path << ": " << error;
  };
  const std::string first = Path("Devices/pc1/");
  const std::string second = Path("Devices/pc2/");
  append(first + "Ping.ys3");
  EXPECT_TRUE(known.HasFolder(first));
  EXPECT_TRUE(known.MadeFolder(first));
  append(second + "Ping.ys3");
  EXPECT_FALSE(known.HasFolder(first));
  EXPECT_FALSE(known.MadeFolder(first));
  EXPECT_TRUE(known.MadeFolder(second));
  EXPECT_EQ(known.FoldersMade(), 2u);
  append(first + "CPU.ys3");
  EXPECT_TRUE(known.HasFolder(first));
  EXPECT_FALSE(known.MadeFolder(first));
  EXPECT_EQ(known.FoldersMade(), 2u);
  EXPECT_EQ(Rows(first + "CPU.ys3"), 1u);
}

// A device's folder is opened once for its rows and its notes and events
// files: what is planted in a folder that is there (a link or a pipe at a
// row's file, a link as the device's folder or at its notes file) is
// refused there as by the path, and nothing outside changes.
TEST_F(StatisticsWriterTest, TheOpenedDeviceFolderFollowsNoLinkAndWaitsOnNoPipe) {
  TempFolder outside;
  const fs::path victim = outside.Path() / "victim";
  std::ofstream(victim) << "kept";
  fs::create_directories(outside.Path() / "folder");
  std::ofstream(outside.Path() / "folder" / "Notes.rtf") << "{\\rtf1}";
  const std::string pc1 = Script() + "Devices/pc1/";
  fs::create_directories(pc1);
  fs::create_symlink(victim, pc1 + "Ping.ys3");
  ASSERT_EQ(::mkfifo((pc1 + "CPU.ys3").c_str(), 0600), 0);
  fs::create_symlink(victim, pc1 + "Notes.rtf");
  std::ofstream(pc1 + "Events.csv") << "a line\r\n";
  fs::create_symlink(outside.Path() / "folder", Script() + "Devices/pc2");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (const char* name : {"pc1", "pc2"}) {
      DynamicData& device = AddNode(MakeNode(1, 10, name, -1));
      device.basic.pingResult = 0x1005;
      device.basic.SetCpuLoad(42);
      device.plus.identity.memoryMb = 8192;
      device.flags |= kDdNotesFileExists;
      WriteNodeStatistics(*engine_, device);
      if (std::string(name) == "pc1") {
        // A link is no notes file; the events file is one.
        EXPECT_EQ(device.flags & kDdNotesFileExists, 0u);
        EXPECT_NE(device.flags & kDdEventsFileExists, 0u);
      }
    }
    EXPECT_EQ(SyncStatisticsFiles(*engine_), 1);
  }
  EXPECT_EQ(ReadFile(victim.string()), "kept");
  EXPECT_TRUE(fs::is_fifo(pc1 + "CPU.ys3"));
  EXPECT_TRUE(fs::is_symlink(pc1 + "Ping.ys3"));
  EXPECT_EQ(LastValues(pc1 + "RAM.ys3").size(), 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path() / "folder"), fs::directory_iterator{}), 1);
}

TEST_F(StatisticsWriterTest, RowsWithoutNamesOrValuesAreRefused) {
  const std::vector<int64_t> none;
  const std::vector<int64_t> row{1, 2};
  EXPECT_EQ(WriteStatisticsRow(*engine_, "a.ys3", {"T", "Time", "V"}, none, 0, 0), -2);
  EXPECT_EQ(WriteStatisticsRow(*engine_, "a.ys3", {}, row, 0, 0), -2);
  EXPECT_EQ(WriteStatisticsRow(*engine_, "sub\\a.ys3", {"T", "Time", "V"}, row, 0, 0), 1);
  EXPECT_TRUE(fs::exists(Script() + "sub/a.ys3"));  // "\" is a folder level below a Linux folder
}

TEST_F(StatisticsWriterTest, TheNetworkRowIsWrittenEvenWhenNothingAnswered) {
  engine_->Model().Events().push_back(std::make_unique<EventObject>());
  CycleStatisticsCounts counts;
  EXPECT_EQ(UpdateStatistics(*engine_, counts), 0);
  counts = {.users = 4, .computers = 7, .servers = 2, .devices = 3, .ipRangeMonitors = 1, .monitorChecks = 40,
            .responses = 5};
  EXPECT_EQ(UpdateStatistics(*engine_, counts), 14);
  const std::string file = Script() + "net.ys3";
  GraphList graphs;
  GraphFileInfo info;
  ASSERT_EQ(ReadGraphFile(file, graphs, &info), 7);
  EXPECT_EQ(info.rows, 2u);
  EXPECT_EQ(info.header.title, "Network report");
  EXPECT_EQ(info.header.flags, 0u);
  const double first[] = {0, 0, 0, 0, 0, 1, 0};
  const double second[] = {7, 2, 3, 4, 40, 1, 5};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(graphs[c]->Points()[0].y, first[c]) << graphs[c]->Name();
    EXPECT_EQ(graphs[c]->Points()[1].y, second[c]) << graphs[c]->Name();
  }
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("Error: 0 devices reported as being online"));
  const EngineDataStore& store = engine_->Model().store;
  EXPECT_EQ(store.monitorCount, 1u);
  EXPECT_EQ(store.activeMonitorCount, 40u);
  EXPECT_EQ(store.responseCount, 5u);
  EXPECT_EQ(store.computerUtilisation.todayMax, 7);
  EXPECT_EQ(store.computerUtilisation.todayMin, 7);  // the zero of the first pass counts as unset
}

TEST_F(StatisticsWriterTest, ADomainCountsItsAnsweringMembersByKind) {
  DomainWorkGroup& domain = *engine_->Model().AppendDomain(std::make_unique<DomainWorkGroup>("corp", 5, nullptr));
  int id = 100;
  const auto add = [&](uint8_t type, int16_t domainId, uint16_t ping) {
    ++id;
    auto node = MakeNode(type, static_cast<uint32_t>(id), ("n" + std::to_string(id)).c_str(), domainId);
    node->basic.pingResult = ping;
    engine_->Model().AppendNode(std::move(node));
  };
  add(1, 5, 0x1001);     // computer
  add(25, 5, 0x1001);    // counts with computers and servers
  add(12, 5, 0x1001);    // network device
  add(99, 5, 0x1001);    // neither
  add(3, 5, 0x9001);     // offline
  add(3, 5, 0);          // never pinged
  add(1, 6, 0x1001);     // another domain
  add(0, 5, 0x1001);     // a user
  EXPECT_EQ(UpdateStatistics(*engine_, domain), 4);
  EXPECT_EQ(domain.computerStats.todayMax, 2);
  EXPECT_EQ(domain.networkStats.todayMax, 1);
  EXPECT_EQ(domain.userStats.todayMax, 1);
}

TEST(HourStatisticsTest, MinimaTreatZeroAsUnsetAndCountsSaturate) {
  DomainStatistics statistics{};
  const struct {
    int hour;
    uint32_t count;
    uint16_t min;
    uint16_t max;
  } steps[] = {
      {3, 0, 0, 0},          // a first 0 is stored as 0 ...
      {3, 5, 5, 5},          // ... and replaced by the next value
      {3, 2, 2, 5},
      {3, 9, 2, 9},
      {3, 70000, 2, 65535},  // 16 bits, saturated
  };
  for (const auto& step : steps) {
    RecordHourStatistics(statistics, step.hour, step.count);
    EXPECT_EQ(statistics.hourlyMin[3], step.min);
    EXPECT_EQ(statistics.hourlyMax[3], step.max);
  }
  EXPECT_EQ(statistics.hourlyMin[4], 0);
  EXPECT_EQ(statistics.todayMin, 2);
  EXPECT_EQ(statistics.todayMax, 65535);
}

}  // namespace
}  // namespace qv::test
