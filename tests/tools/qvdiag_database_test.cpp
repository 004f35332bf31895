#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

TEST(QvdiagDatabase, CreateInfoAndRead) {
  test::TempFolder folder;
  const auto path = (folder.Path() / "net.ydb").string();
  auto r = Qvdiag({"ydb-create", path, "--devices", "1500", "--users", "40", "--domains", "4", "--monitors", "6",
                   "--responses", "2", "--events", "12", "--history", "5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string eventsLocator = Field(r.out, "events_locator");
  const std::string historyLocator = Field(r.out, "history_locator");
  ASSERT_FALSE(eventsLocator.empty()) << r.out;

  r = Qvdiag({"ydb-info", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("status=0 written=0x30008 read=0x30006 write=0x30007 tables=12 segments=13 "), std::string::npos)
      << r.out;
  EXPECT_EQ(Field(r.out, "mountflags"), "0");
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Dynamic Data\" segments=2 records=1540 bytes="), std::string::npos)
      << r.out;
  // The four named domains and the two default ones.
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Domain Data\" segments=1 records=6 "), std::string::npos);
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Monitors\" segments=1 records=6 "), std::string::npos);
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Information\" segments=1 records=5 "), std::string::npos);
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Pair\" segments=1 records=0 bytes=256"), std::string::npos);

  r = Qvdiag({"ydb-read", path, eventsLocator});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "result"), "1");
  EXPECT_EQ(Field(r.out, "kind"), "events");
  r = Qvdiag({"ydb-read", path, historyLocator});
  EXPECT_EQ(Field(r.out, "kind"), "scan-history");
  // Table 2, segment 1, position 4: the first record of the second segment.
  const unsigned long long device = (2ull << 57) | (1ull << 39) | 4;
  r = Qvdiag({"ydb-read", path, std::to_string(device)});
  EXPECT_EQ(r.out, "result=1 size=1024 kind=device\n");
  const unsigned long long user = (2ull << 57) | (1ull << 39) | (4 + 16 * (1539 - 1023));
  r = Qvdiag({"ydb-read", path, std::to_string(user)});
  EXPECT_EQ(r.out, "result=1 size=1024 kind=user\n");
}

// The file read as an outside check reads it: raw bytes at fixed offsets.
class RawDatabase {
 public:
  explicit RawDatabase(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
  }
  template <typename T>
  T At(uint64_t offset) const {
    T value{};
    if (offset + sizeof value <= bytes_.size()) std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }
  // The file offsets of every record of a fixed-size table, newest segment
  // first, walking the older-segment links.
  std::vector<uint64_t> Records(uint32_t table) const {
    std::vector<uint64_t> offsets;
    for (uint64_t d = At<uint64_t>(768 + 8 * table); d != 0; d = At<uint64_t>(d + 104)) {
      const uint64_t size = At<uint64_t>(d + 80), used = At<uint64_t>(d + 88);
      for (uint64_t at = 256; size != 0 && at + size <= used; at += size) offsets.push_back(d + at);
    }
    return offsets;
  }

 private:
  std::vector<char> bytes_;
};

TEST(QvdiagDatabase, CreatedFilesCarryTheIdsASaveWouldWrite) {
  test::TempFolder folder;
  const auto path = (folder.Path() / "net.ydb").string();
  auto r = Qvdiag({"ydb-create", path, "--devices", "1500", "--users", "40", "--domains", "4", "--monitors", "6",
                   "--responses", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const RawDatabase db(path);
  constexpr uint64_t kSettings = 1280;

  // One counter hands out the ids of domains, devices and users: they never
  // overlap, and the settings block keeps the highest.
  std::set<int32_t> ids;
  std::map<int16_t, std::string> domains;
  for (const uint64_t at : db.Records(3)) {
    const auto id = db.At<int16_t>(at + 8);
    domains[id] = std::string(&db.At<std::array<char, 64>>(at + 156)[0]);
    EXPECT_EQ(db.At<uint32_t>(at + 12) & (1u << 20), 0u) << "the save clears the next-cycle sync flag";
    if (id > 0) {
      EXPECT_TRUE(ids.insert(id).second) << id;
    }
  }
  EXPECT_EQ(domains[-1], "[default]");
  EXPECT_EQ(domains[-2], "[local users]");
  EXPECT_EQ(domains.size(), 6u);
  const auto nodes = db.Records(2);
  ASSERT_EQ(nodes.size(), 1540u);
  for (const uint64_t at : nodes) {
    const auto id = db.At<uint32_t>(at + 136);
    ASSERT_EQ(db.At<uint32_t>(at + 40), id) << "byte 40 holds the record id";
    ASSERT_TRUE(ids.insert(static_cast<int32_t>(id)).second) << "id " << id << " is taken";
  }
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(db.At<int32_t>(kSettings + 92), *ids.rbegin());
  EXPECT_EQ(ids.size(), static_cast<size_t>(*ids.rbegin())) << "ids 1 to the highest, none left out";

  // The highest monitor and response ids in use: a console's next one is new.
  std::set<int16_t> monitorIds, responseIds;
  for (const uint64_t at : db.Records(6)) monitorIds.insert(db.At<int16_t>(at + 16));
  for (const uint64_t at : db.Records(7)) responseIds.insert(db.At<int16_t>(at + 16));
  EXPECT_EQ(monitorIds.size(), 6u);
  EXPECT_EQ(responseIds.size(), 2u);
  EXPECT_EQ(db.At<uint16_t>(kSettings + 272), *monitorIds.rbegin());
  EXPECT_EQ(db.At<uint16_t>(kSettings + 274), *responseIds.rbegin());
}

TEST(QvdiagDatabase, ErrorsAreReported) {
  test::TempFolder folder;
  const auto path = (folder.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "3"}).exitCode, 0);
  auto r = Qvdiag({"ydb-create", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
  EXPECT_EQ(Qvdiag({"ydb-create", path, "--devices", "-4"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ydb-read", path}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ydb-info"}).exitCode, 2);

  r = Qvdiag({"ydb-read", path, std::to_string((2ull << 57) | (7ull << 39) | 4)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "result=-45 size=0\n");
  r = Qvdiag({"ydb-read", path, "0"});
  EXPECT_EQ(r.out, "result=-42 size=0\n");
  r = Qvdiag({"ydb-read", (folder.Path() / "missing.ydb").string(), "5"});
  EXPECT_EQ(r.out, "result=-30 size=0\n");
  EXPECT_NE(r.err.find("No such file"), std::string::npos);

  // A damaged signature: the status is shown, the tables are not.
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(56);
    f.put('k');
  }
  r = Qvdiag({"ydb-info", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "status"), "1");
  EXPECT_EQ(r.out.find("table="), std::string::npos);
}

TEST(QvdiagDatabase, WhatIsNotAFileIsRefusedAtOnceWithWhatItIs) {
  test::TempFolder folder;
  const auto fifo = (folder.Path() / "pipe.ydb").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto shortFile = (folder.Path() / "short.ydb").string();
  { std::ofstream(shortFile) << "not a database"; }
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"/dev/zero", "it is a device, not a file"},
      {fifo, "it is a named pipe, not a file"},
      {folder.Path().string(), "it is a folder, not a file"},
      {shortFile, "is shorter than a database header (14 of 4096 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = Qvdiag({"ydb-info", c.path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    if (c.path == shortFile) continue;
    r = Qvdiag({"ydb-read", c.path, "5"});
    EXPECT_EQ(r.out, "result=-30 size=0\n");
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace qv
