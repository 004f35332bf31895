#include "common/model/commit_file_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/model/commit_record.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Expected {
  std::string kind;
  std::string sender;
  Bytes payload;
};

// Records of payload sizes around the head size and beyond what a view shows,
// each with bytes of its own, so a record read from the wrong offset shows.
// Forty of them fill a few chunks, and heads and payloads fall across the
// chunk ends at offsets that change with the salt.
std::vector<Expected> MakeRecords(std::size_t count, std::size_t salt) {
  const std::size_t sizes[] = {0, 1, 47, 48, 49, 8192, 36, 100003, 1536, 70000};
  std::vector<Expected> records;
  for (std::size_t i = 0; i < count; ++i) {
    Expected r;
    r.kind = "K" + std::to_string(i % 7);
    r.sender = "console" + std::to_string(i + salt);
    r.payload.resize(sizes[(i + salt) % std::size(sizes)]);
    for (std::size_t b = 0; b < r.payload.size(); ++b) r.payload[b] = static_cast<std::uint8_t>(i * 31 + b);
    records.push_back(std::move(r));
  }
  return records;
}

Bytes Join(const std::vector<Expected>& records) {
  Bytes image;
  for (const Expected& r : records) {
    const Bytes one = BuildCommitRecord(r.kind, r.sender, r.payload);
    image.insert(image.end(), one.begin(), one.end());
  }
  return image;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Walks the reader to its end; the records seen.
std::vector<Expected> Walk(CommitFileReader& reader) {
  std::vector<Expected> seen;
  CommitRecordView view;
  for (;;) {
    auto next = reader.Next(view);
    EXPECT_TRUE(next.IsOk()) << next.GetStatus().Text();
    if (!next.IsOk() || !*next) break;
    EXPECT_EQ(view.payload.size(),
              std::min<std::size_t>(static_cast<std::size_t>(view.head.payloadLength), kCommitPayloadViewLimit));
    seen.push_back({view.head.Kind(), view.head.Sender(), Bytes(view.payload.begin(), view.payload.end())});
  }
  return seen;
}

void ExpectSame(const std::vector<Expected>& seen, const std::vector<Expected>& written, const std::string& what) {
  ASSERT_EQ(seen.size(), written.size()) << what;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].kind, written[i].kind) << what << " record " << i;
    EXPECT_EQ(seen[i].sender, written[i].sender) << what << " record " << i;
    const std::size_t shown = std::min(written[i].payload.size(), kCommitPayloadViewLimit);
    EXPECT_TRUE(seen[i].payload.size() == shown &&
                std::equal(seen[i].payload.begin(), seen[i].payload.end(), written[i].payload.begin()))
        << what << " record " << i << " payload";
  }
}

// Files whose records straddle the chunk boundaries in many ways, each with
// and without a damaged tail, read from disk and from memory: both walks give
// the records written, in order, and stop where the tail starts.
TEST(CommitFileReaderTest, WalksRecordsAcrossChunkBoundaries) {
  test::TempFolder folder;
  const auto path = folder.Path() / "db_commit.bdat";
  const Bytes halfHead(30, 0x01);
  Bytes pastTheEnd = BuildCommitRecord("Merge", "late", Bytes(12, 3));
  pastTheEnd.pop_back();
  Bytes negative = BuildCommitRecord("Merge", "neg", {});
  const std::int32_t minus = -1;
  std::memcpy(negative.data(), &minus, 4);
  const std::vector<std::pair<const char*, Bytes>> tails = {
      {"no tail", {}}, {"half a head", halfHead}, {"payload past the end", pastTheEnd}, {"negative length", negative}};
  for (const std::size_t salt : {0u, 3u, 7u}) {
    const std::vector<Expected> written = MakeRecords(40, salt);
    const Bytes records = Join(written);
    for (const auto& [tailName, tail] : tails) {
      const std::string what = "salt " + std::to_string(salt) + ", " + tailName;
      Bytes image = records;
      image.insert(image.end(), tail.begin(), tail.end());
      WriteBytes(path, image);

      auto file = CommitFileReader::Open(*PosixFileSystem(), path.string());
      ASSERT_TRUE(file) << file.GetStatus().Text();
      EXPECT_EQ(file->Size(), image.size());
      ExpectSame(Walk(*file), written, what + " (file)");
      EXPECT_EQ(file->Offset(), records.size()) << what;
      EXPECT_EQ(file->Complete(), tail.empty()) << what;

      CommitFileReader memory(image);
      ExpectSame(Walk(memory), written, what + " (memory)");
      EXPECT_EQ(memory.Offset(), records.size()) << what;
    }
  }
}

// Bytes that consoles append after the reader opened the file are left for
// the next reader; a file cut back below its snapshot ends the walk there.
TEST(CommitFileReaderTest, ReadsTheSnapshotTakenAtOpen) {
  test::TempFolder folder;
  const auto path = folder.Path() / "db_commit.bdat";
  const std::vector<Expected> written = MakeRecords(12, 5);
  const Bytes image = Join(written);
  WriteBytes(path, image);
  auto file = CommitFileReader::Open(*PosixFileSystem(), path.string());
  ASSERT_TRUE(file);
  const Bytes later = BuildCommitRecord("Merge", "later", Bytes(12, 9));
  Bytes grown = image;
  grown.insert(grown.end(), later.begin(), later.end());
  WriteBytes(path, grown);
  ExpectSame(Walk(*file), written, "grown");
  EXPECT_TRUE(file->Complete());

  WriteBytes(path, image);
  auto cut = CommitFileReader::Open(*PosixFileSystem(), path.string());
  ASSERT_TRUE(cut);
  std::filesystem::resize_file(path, image.size() / 2);
  const std::vector<Expected> seen = Walk(*cut);
  EXPECT_LT(seen.size(), written.size());
  EXPECT_FALSE(cut->Complete()) << "a walk cut short is not a clean end";
}

// What a power cut or a torn write leaves after the last whole record is
// no record: zeros where the disk kept a page's size but not its bytes, a
// head cut short, bytes that cannot be a head. The walk stops at its first
// byte and says what stands there; a record that only looks unusual (an
// unknown kind, a sender filling its field) is still a record.
TEST(CommitFileReaderTest, TellsWhatIsNoRecordFromRecords) {
  const std::vector<Expected> written = MakeRecords(6, 1);
  const Bytes records = Join(written);
  const auto head = [](std::string_view kind, std::string_view sender, std::int32_t length) {
    Bytes bytes = BuildCommitRecord("Merge", "", {});
    const std::int32_t n = length;
    std::memcpy(bytes.data(), &n, 4);
    std::fill(bytes.begin() + 4, bytes.end(), 0);
    std::copy(kind.begin(), kind.end(), bytes.begin() + 4);
    std::copy(sender.begin(), sender.end(), bytes.begin() + 16);
    return bytes;
  };
  const auto with = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  const struct {
    const char* name;
    Bytes tail;
    const char* reason;  // empty: the tail is one more record
  } cases[] = {
      {"816 zeros (a page tail)", Bytes(816, 0), "zeros where a record head belongs"},
      {"48 zeros", Bytes(48, 0), "zeros where a record head belongs"},
      {"a zero page", Bytes(4096, 0), "zeros where a record head belongs"},
      {"47 zeros", Bytes(47, 0), "47 bytes remain, too few for a record head"},
      {"an empty kind", head("", "pc1", 4), "bytes that are no record head"},
      {"a control byte in the kind", head("Mer\x01ge", "pc1", 4), "bytes that are no record head"},
      {"bytes after the kind's end", with(head("Merge", "pc1", 0), 4 + 8, 'x'), "bytes that are no record head"},
      {"bytes after the sender's end", with(head("Merge", "pc1", 0), 16 + 20, 'x'), "bytes that are no record head"},
      {"a negative length", head("Merge", "pc1", -12), "a record head declaring a negative length (-12)"},
      {"a head whose payload is missing", head("Monitor", "pc1", 1536),
       "a Monitor record of 1536 payload bytes, of which 0 are there"},
      {"an unknown kind", head("NewKind", "pc1", 0), ""},
      {"a sender filling its field", head("Merge", std::string(32, 's'), 0), ""},
  };
  for (const auto& c : cases) {
    Bytes image = records;
    image.insert(image.end(), c.tail.begin(), c.tail.end());
    CommitFileReader reader(image);
    const std::vector<Expected> seen = Walk(reader);
    if (*c.reason == '\0') {
      EXPECT_EQ(seen.size(), written.size() + 1) << c.name;
      EXPECT_TRUE(reader.Complete()) << c.name;
      EXPECT_EQ(reader.DamageReason(), "") << c.name;
      continue;
    }
    ExpectSame(seen, written, c.name);
    EXPECT_FALSE(reader.Complete()) << c.name;
    EXPECT_EQ(reader.Offset(), records.size()) << c.name;
    EXPECT_EQ(reader.DamageReason(), c.reason) << c.name;
  }
}

TEST(CommitFileReaderTest, RefusesWhatItMustNotRead) {
  test::TempFolder folder;
  const auto pipe = folder.Path() / "pipe_commit.bdat";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0660), 0);
  const auto device = folder.Path() / "device_commit.bdat";
  std::filesystem::create_symlink("/dev/zero", device);
  const auto sparse = folder.Path() / "sparse_commit.bdat";
  test::WriteFile(sparse, "");
  std::filesystem::resize_file(sparse, 4096);
  // A link to a regular file beside it: refused all the same.
  const auto link = folder.Path() / "link_commit.bdat";
  std::filesystem::create_symlink(sparse, link);
  const struct {
    std::filesystem::path path;
    std::uint64_t limit;
    StatusCode code;
    const char* reason;
  } cases[] = {
      {pipe, kCommitFileSizeLimit, StatusCode::kNotRegularFile, "named pipe"},
      {device, kCommitFileSizeLimit, StatusCode::kNotRegularFile, "symbolic link"},
      {link, kCommitFileSizeLimit, StatusCode::kNotRegularFile, "symbolic link"},
      {folder.Path(), kCommitFileSizeLimit, StatusCode::kNotRegularFile, "folder"},
      {folder.Path() / "missing", kCommitFileSizeLimit, StatusCode::kNotFound, "No such file"},
      {sparse, 4095, StatusCode::kTooLarge, "4096 bytes"},
  };
  for (const auto& c : cases) {
    auto file = CommitFileReader::Open(*PosixFileSystem(), c.path.string(), c.limit);
    ASSERT_FALSE(file) << c.path;
    EXPECT_EQ(file.GetStatus().Code(), c.code) << c.path;
    EXPECT_NE(file.GetStatus().Text().find(c.reason), std::string::npos) << file.GetStatus().Text();
  }
  EXPECT_TRUE(CommitFileReader::Open(*PosixFileSystem(), sparse.string(), 4096));
}

}  // namespace
}  // namespace qv
