#include "common/presentation/graph_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/presentation/statistics_file.h"
#include "platform/forwarding_file_system.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

void PutWord(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}
void PutWord64(std::string& bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}
void SetWord(std::string& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// A kind-0 file: "Time" and the given value columns, `rows` rows whose
// column c holds row * 10 + c, times one day apart from 2026-01-01.
std::string File32(int valueColumns, int rows, uint32_t flags = 0) {
  std::vector<std::string> names{"Time"};
  for (int c = 1; c <= valueColumns; ++c) names.push_back("Value " + std::to_string(c));
  std::string bytes = EncodeStatisticsHeader("Test", names, kStatisticsValue32, flags);
  const DateTime start = *DateTime::FromDate(2026, 1, 1);
  for (int r = 0; r < rows; ++r) {
    PutWord(bytes, TimeTag::Pack(DateTime(start.Value() + r)));
    for (int c = 1; c <= valueColumns; ++c) PutWord(bytes, static_cast<uint32_t>(r * 10 + c));
  }
  return bytes;
}

class GraphFileReaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes, const std::string& name = "stats.ys3") {
    const std::string path = (folder_.Path() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  test::TempFolder folder_;
};

TEST_F(GraphFileReaderTest, RefusesMalformedFilesWithTheirCodeAndAddsNothing) {
  const std::string good = File32(2, 3);
  std::string oldVersion = good;
  SetWord(oldVersion, 0, 0x2FFFF);
  std::string noColumns = good;
  SetWord(noColumns, 4, 0);
  std::string manyColumns = good;
  SetWord(manyColumns, 4, 17);
  std::string badKind = good;
  SetWord(badKind, 8, 3);
  std::string negativeKind = good;
  SetWord(negativeKind, 8, 0xFFFFFFFF);
  // 17 columns claimed and also not enough names: the count is refused first.
  std::string shortNames = good.substr(0, kStatisticsHeaderSize + 2 * kStatisticsNameSize);
  const struct {
    const char* what;
    std::string bytes;
    int32_t code;
  } cases[] = {
      {"50 bytes: size checked before the header", std::string(50, '\0'), -10},
      {"a half header", good.substr(0, 44), -5},
      {"empty", std::string(), -5},
      {"version 0x2FFFF", oldVersion, -1},
      {"no column", noColumns, -2},
      {"17 columns", manyColumns, -2},
      {"value kind 3", badKind, -3},
      {"value kind -1", negativeKind, -3},
      {"names cut short", shortNames, -4},
      {"header and names, no row", good.substr(0, kStatisticsHeaderSize + 3 * kStatisticsNameSize), -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GraphList graphs;
    graphs.push_back(std::make_unique<GraphEngine>());
    EXPECT_EQ(ReadGraphFile(Write(c.bytes), graphs), c.code);
    EXPECT_EQ(graphs.size(), 1u);
  }
  GraphList graphs;
  EXPECT_EQ(ReadGraphFile((folder_.Path() / "missing.ys3").string(), graphs), -8);
  EXPECT_EQ(ReadGraphFile(folder_.Path().string(), graphs), -8);  // a folder
  EXPECT_TRUE(graphs.empty());
}

TEST_F(GraphFileReaderTest, RefusesAFileAbove256MiBWithoutReadingIt) {
  const std::string path = Write(File32(1, 1));
  std::filesystem::resize_file(path, kGraphFileSizeLimit + 4);  // sparse
  GraphList graphs;
  EXPECT_EQ(ReadGraphFile(path, graphs), -11);
  EXPECT_TRUE(graphs.empty());
}

TEST_F(GraphFileReaderTest, MakesOneGraphPerValueColumnWithOnePointPerRow) {
  GraphList graphs;
  graphs.push_back(std::make_unique<GraphEngine>());
  graphs.front()->AddPoint(1.0, 1.0);
  graphs.front()->AddPoint(5.0, 2.0);
  GraphFileInfo info;
  ASSERT_EQ(ReadGraphFile(Write(File32(2, 10)), graphs, &info), 2);
  ASSERT_EQ(graphs.size(), 3u);
  EXPECT_EQ(info.rows, 10u);
  EXPECT_EQ(info.header.title, "Test");
  EXPECT_EQ(info.header.version, kStatisticsFileVersion);
  const DateTime start = *DateTime::FromDate(2026, 1, 1);
  for (int c = 1; c <= 2; ++c) {
    const GraphEngine& graph = *graphs[c];
    EXPECT_EQ(graph.Name(), "Value " + std::to_string(c));
    EXPECT_EQ(graph.TimeFormatKind(), GraphEngine::kFormatDate);
    EXPECT_EQ(graph.XCaption(), "Date");
    EXPECT_EQ(graph.YCaption(), "Value");
    EXPECT_EQ(graph.Decimals(), 0);
    EXPECT_EQ(graph.LayoutCountX(), 5);
    EXPECT_FALSE(graph.NegativesHidden());
    ASSERT_EQ(graph.Points().size(), 10u);
    for (int r = 0; r < 10; ++r) {
      EXPECT_DOUBLE_EQ(graph.Points()[r].x, start.Value() + r);
      EXPECT_DOUBLE_EQ(graph.Points()[r].y, r * 10 + c);
    }
    // The view is all points.
    EXPECT_DOUBLE_EQ(graph.ViewWindow().minX, start.Value());
    EXPECT_DOUBLE_EQ(graph.ViewWindow().maxX, start.Value() + 9);
  }
  // A graph that was in the list before shows all its points too.
  EXPECT_DOUBLE_EQ(graphs.front()->ViewWindow().minX, 1.0);
  EXPECT_DOUBLE_EQ(graphs.front()->ViewWindow().maxX, 5.0);
}

TEST_F(GraphFileReaderTest, IgnoresATrailingPartOfARow) {
  std::string bytes = File32(2, 4);
  PutWord(bytes, 7);  // a fifth row cut after its first value
  GraphList graphs;
  GraphFileInfo info;
  ASSERT_EQ(ReadGraphFile(Write(bytes), graphs, &info), 2);
  EXPECT_EQ(info.rows, 4u);
  EXPECT_EQ(graphs[0]->Points().size(), 4u);
}

TEST_F(GraphFileReaderTest, OnlyATimeColumnAddsNoGraph) {
  GraphList graphs;
  EXPECT_EQ(ReadGraphFile(Write(File32(0, 3)), graphs), 0);
  EXPECT_TRUE(graphs.empty());
}

TEST_F(GraphFileReaderTest, FlagBitsHideNegativesAndReadUnsignedValues) {
  std::string hidden = File32(1, 1, kStatisticsNegativeIsNoValue);
  SetWord(hidden, hidden.size() - 4, 0xFFFFFFFF);
  std::string plain = File32(1, 1);
  SetWord(plain, plain.size() - 4, 0xFFFFFFFF);
  std::string unsignedValues = File32(1, 1, kStatisticsUnsignedValues);
  SetWord(unsignedValues, unsignedValues.size() - 4, 0xFFFFFFFF);
  const struct {
    std::string bytes;
    bool hidden;
    bool isUnsigned;
    double value;
  } cases[] = {
      {hidden, true, false, -1.0},
      {plain, false, false, -1.0},
      {unsignedValues, false, true, 4294967295.0},
  };
  for (const auto& c : cases) {
    GraphList graphs;
    ASSERT_EQ(ReadGraphFile(Write(c.bytes), graphs), 1);
    EXPECT_EQ(graphs[0]->NegativesHidden(), c.hidden);
    EXPECT_EQ(graphs[0]->UnsignedValues(), c.isUnsigned);
    EXPECT_DOUBLE_EQ(graphs[0]->Points()[0].y, c.value);
  }
  GraphList graphs;
  ASSERT_EQ(ReadGraphFile(Write(hidden), graphs), 1);
  EXPECT_EQ(graphs[0]->FormatYValue(false, false, -1.0), "null");
}

TEST_F(GraphFileReaderTest, ReadsSixtyFourBitKinds) {
  std::string integers = EncodeStatisticsHeader("I", {"X", "A"}, kStatisticsValueInt64, 0);
  PutWord64(integers, 1000);
  PutWord64(integers, static_cast<uint64_t>(-5));
  std::string unsignedIntegers = EncodeStatisticsHeader("U", {"X", "A"}, kStatisticsValueInt64, kStatisticsUnsignedValues);
  PutWord64(unsignedIntegers, 1000);
  PutWord64(unsignedIntegers, 1ull << 63);
  std::string floats = EncodeStatisticsHeader("F", {"X", "A"}, kStatisticsValueFloat, 0);
  PutWord64(floats, std::bit_cast<uint64_t>(46000.25));
  PutWord64(floats, std::bit_cast<uint64_t>(-2.5));
  const struct {
    std::string bytes;
    double x;
    double y;
  } cases[] = {
      {integers, 1000.0, -5.0},
      {unsignedIntegers, 1000.0, 9223372036854775808.0},
      {floats, 46000.25, -2.5},
  };
  for (const auto& c : cases) {
    GraphList graphs;
    ASSERT_EQ(ReadGraphFile(Write(c.bytes), graphs), 1);
    ASSERT_EQ(graphs[0]->Points().size(), 1u);
    EXPECT_DOUBLE_EQ(graphs[0]->Points()[0].x, c.x);
    EXPECT_DOUBLE_EQ(graphs[0]->Points()[0].y, c.y);
  }
}

// A file system whose size query lets the engine append a row right after
// the reader took the size.
class AppendAfterSize : public ForwardingFileSystem {
 protected:
  class File final : public ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    Result<std::uint64_t> Size() override {
      auto size = ForwardingFile::Size();
      std::ofstream(Path(), std::ios::binary | std::ios::app).write("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
      return size;
    }
  };
  std::unique_ptr<qv::File> WrapFile(std::unique_ptr<qv::File> file) override {
    return std::make_unique<File>(std::move(file));
  }
};

TEST_F(GraphFileReaderTest, ReadsTheSizeItTookWhileTheEngineAppends) {
  const std::string path = Write(File32(1, 3));
  AppendAfterSize fileSystem;
  GraphList graphs;
  GraphFileInfo info;
  ASSERT_EQ(ReadGraphFile(path, graphs, &info, &fileSystem), 1);
  EXPECT_EQ(info.rows, 3u);
  // The next read shows the appended row.
  GraphList again;
  ASSERT_EQ(ReadGraphFile(path, again, &info), 1);
  EXPECT_EQ(info.rows, 4u);
}

TEST_F(GraphFileReaderTest, TruncationsAndFlippedBytesGiveACodeOrGraphsNeverACrash) {
  const std::string good = File32(3, 5, kStatisticsNegativeIsNoValue);
  for (std::size_t length = 0; length <= good.size(); ++length) {
    GraphList graphs;
    const int32_t result = ReadGraphFile(Write(good.substr(0, length)), graphs);
    if (result < 0) {
      EXPECT_TRUE(graphs.empty()) << length;
    } else {
      EXPECT_EQ(result, 3) << length;
      EXPECT_EQ(graphs.size(), 3u);
    }
  }
  std::mt19937 random(25);
  for (int round = 0; round < 600; ++round) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      // Mostly the header's words, where a flip changes the shape.
      const std::size_t at = random() % 4 != 0 ? random() % 16 : random() % bytes.size();
      bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8)));
    }
    GraphList graphs;
    const int32_t result = ReadGraphFile(Write(bytes), graphs);
    ASSERT_GE(result, -11);
    if (result < 0) {
      ASSERT_TRUE(graphs.empty());
    } else {
      ASSERT_EQ(graphs.size(), static_cast<std::size_t>(result));
      for (const auto& graph : graphs) ASSERT_LE(graph->Points().size(), bytes.size() / 4);
    }
  }
}

TEST(StatisticsFileHeaderTest, EncodesTheHeaderBytesAndCutsLongTexts) {
  const std::string longName(40, 'n');
  const std::string bytes = EncodeStatisticsHeader("Ping time", {"Time", longName}, kStatisticsValue32, 1);
  ASSERT_EQ(bytes.size(), 48u + 64u);
  EXPECT_EQ(bytes.substr(0, 16), std::string("\x06\x00\x03\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00", 16));
  EXPECT_EQ(bytes.substr(16, 10), std::string("Ping time\0", 10));
  EXPECT_EQ(bytes.substr(80, 32), std::string(32, 'n'));  // no terminating zero
  StatisticsFileHeader header;
  ASSERT_EQ(DecodeStatisticsHeader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), header), 1);
  EXPECT_EQ(header.names[1], std::string(32, 'n'));
  // A cut never splits a UTF-8 sequence: 31 bytes and a two-byte letter.
  const std::string accented = std::string(31, 'a') + "\xC3\xA9";
  const std::string cut = EncodeStatisticsHeader(accented, {"Time"}, 0, 0);
  EXPECT_EQ(cut.substr(16, 32), std::string(31, 'a') + std::string(1, '\0'));
  EXPECT_TRUE(EncodeStatisticsHeader("t", {}, 0, 0).empty());
  EXPECT_TRUE(EncodeStatisticsHeader("t", std::vector<std::string>(17, "c"), 0, 0).empty());
}

TEST_F(GraphFileReaderTest, ReadsBelowThePerDeviceRootWithoutFollowingALinkOrWaitingOnAPipe) {
  namespace fs = std::filesystem;
  // Another account's file outside the root, readable as the reader runs.
  const fs::path outside = folder_.Path() / "outside";
  const fs::path root = folder_.Path() / "root";
  fs::create_directories(outside);
  fs::create_directories(root / "pc1");
  const std::string secret = Write(File32(1, 3), "outside/secret.ys3");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  Write(File32(2, 3), "root/pc1/CPU.ys3");
  fs::create_directory_symlink(outside, root / "pc2");  // a folder on the way
  fs::create_symlink(secret, root / "pc1" / "RAM.ys3");  // the name itself
  ASSERT_EQ(::mkfifo((root / "pc1" / "Disk.ys3").c_str(), 0600), 0);
  const struct {
    const char* what;
    fs::path path;
    int32_t code;
  } cases[] = {
      {"a regular file below the root", root / "pc1" / "CPU.ys3", 2},
      {"a link in place of the device's folder", root / "pc2" / "secret.ys3", -8},
      {"a link at the name", root / "pc1" / "RAM.ys3", -8},
      {"a pipe at the name, not waited on", root / "pc1" / "Disk.ys3", -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GraphList graphs;
    EXPECT_EQ(ReadGraphFile(c.path.string(), graphs, nullptr, nullptr, root.string()), c.code);
    EXPECT_EQ(graphs.size(), static_cast<std::size_t>(std::max(c.code, 0)));
  }
  // A file chosen outside the root is read in its own folder as it stands.
  GraphList chosen;
  EXPECT_EQ(ReadGraphFile(secret, chosen, nullptr, nullptr, root.string()), 1);
}

}  // namespace
}  // namespace qv
