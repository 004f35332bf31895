// The stored audit: the block the engine builds (sections by audit code,
// flags word, texts, highest drive, command lines), its parse back into a
// fresh common, and ReadAuditRecord's checks of the sizes a record carries.
#include "common/records/audit_information.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/stored_audit_source.h"

namespace qv {
namespace {

// Records held in memory by locator; `tableSizes` answers the table's size
// of a record (absent: the reader does not know it).
struct MemoryRecords {
  std::map<uint64_t, std::vector<uint8_t>> records;
  bool tableKnowsSizes = true;
  int reads = 0;

  StoredRecordReader Reader() {
    StoredRecordReader reader;
    reader.read = [this](void* destination, uint64_t size, uint64_t locator) -> int32_t {
      ++reads;
      auto found = records.find(locator);
      if (found == records.end()) return -42;
      std::memcpy(destination, found->second.data(), std::min<uint64_t>(size, found->second.size()));
      return 1;
    };
    if (tableKnowsSizes) {
      reader.recordSize = [this](uint64_t locator, uint64_t& size) -> int32_t {
        auto found = records.find(locator);
        if (found == records.end()) return -42;
        size = found->second.size();
        return 1;
      };
    }
    return reader;
  }
};

template <typename Node>
Node* Push(Node*& head, Node* node) {
  node->next = head;
  head = node;
  return node;
}

std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }

TEST(AuditBlock, EmptyBlockIsTwoWordsAndTheRecord136Bytes) {
  Audit_Information audit;
  EXPECT_EQ(audit.BuildAuditBlock(0x0003), 1);
  EXPECT_EQ(audit.BlockWords(), (std::vector<uint32_t>{1, 0x30}));
  const std::vector<uint8_t> record = audit.StoredRecord();
  ASSERT_EQ(record.size(), 136u);
  uint32_t blockBytes = 0;
  std::memcpy(&blockBytes, record.data() + 120, 4);
  EXPECT_EQ(blockBytes, 8u);
}

// The worked record of docs/stored_audit.md.
TEST(AuditBlock, WorkedRecordByteForByte) {
  Audit_Information audit;
  audit.head.time = 0x0B000000;
  audit.head.ipv4 = 0x7F000107;
  audit.texts[0] = "Xeon";
  audit.BuildAuditBlock(0x0003);
  const std::vector<uint8_t> record = audit.StoredRecord();
  ASSERT_EQ(record.size(), 152u);
  std::vector<uint8_t> head(128, 0);
  head[19] = 0x0B;
  head[36] = 0x07, head[37] = 0x01, head[39] = 0x7F;
  head[92] = 4;
  head[120] = 24;
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 128), head);
  std::vector<uint32_t> block(6);
  std::memcpy(block.data(), record.data() + 128, 24);
  EXPECT_EQ(block, (std::vector<uint32_t>{5, 0x30, 4, 1, 0x6E6F6558, 0}));
}

TEST(AuditBlock, ItemLengthsFollowTheTextsAndAbsentDataIsRefused) {
  Audit_Information audit;
  EXPECT_EQ(audit.AppendItem(1, "abc", 4), 1);
  EXPECT_EQ(audit.AppendItem(2, "abcd", 5), 1);
  EXPECT_EQ(audit.AppendItem(3, nullptr, 4), -1);
  EXPECT_EQ(audit.BlockWords(), (std::vector<uint32_t>{8, 0, 3, 1, 0x00636261, 4, 2, 0x64636261, 0}));
}

TEST(AuditBlock, FlagsWordNormalizesTheCode) {
  const struct {
    uint16_t code;
    uint32_t flags;
  } cases[] = {
      {0x0000, 0x0000}, {0x0001, 0x0010}, {0x0002, 0x0030}, {0x0040, 0x0000},
      {0x00C0, 0x0000}, {0x00C2, 0x0C30}, {0x0100, 0x1010}, {0x01FF, 0x1FF0},
  };
  for (const auto& c : cases) EXPECT_EQ(ShiftedServerAuditWord(c.code), c.flags) << std::hex << c.code;
}

TEST(AuditBlock, CommandLinesKeepOnlyTheirArguments) {
  const struct {
    const char* line;
    const char* arguments;
  } cases[] = {
      {"\"C:\\Program Files\\x.exe\" -s", "-s"},
      {"svchost.exe -k net", "-k net"},
      {"notepad", "notepad"},
      {"\"C:\\unclosed -s", ""},
      {"a   spaced   ", "spaced"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineArguments(c.line), c.arguments) << c.line;
  EXPECT_EQ(CommandLineArguments("x " + std::string(300, 'y')).size(), 255u);
}

// A result with something in every section the tests look at.
std::unique_ptr<PK_WMI_Common> MakeResult() {
  auto common = std::make_unique<PK_WMI_Common>();
  common->ipv6[0] = 0x00000000;
  common->ipv6[1] = 0x20010DB8;
  common->ipv6[2] = 0x00000001;
  common->ipv6[3] = 0x00000000;
  common->firewallState = 0x41000;
  common->biosVersion = NewAuditText("LENOVO");
  common->systemDirectory = NewAuditText("C:\\Windows\\system32");
  for (const char* name : {"C", "B", "A"}) Push(common->software, new PK_WMI_Software)->description = NewAuditText(name);
  auto* printer = Push(common->printers, new PK_WMI_Printers);
  printer->name = NewAuditText("Laser");
  printer->comment = NewAuditText("second floor");
  Push(common->hotFixes, new PK_WMI_QFE)->hotFixId = NewAuditText("KB1");
  Push(common->video, new PK_WMI_Video)->caption = NewAuditText("VGA");
  for (const char* drive : {"e:", "C:", "A:"}) Push(common->logicalDisks, new PK_WMI_LogicalDisks)->caption = NewAuditText(drive);
  Push(common->processes, new PK_WMI_Process)->commandLine = NewAuditText("svchost.exe -k net");
  return common;
}

std::unique_ptr<Audit_Information> RoundTrip(Audit_Information& built) {
  MemoryRecords store;
  store.records[0x40] = built.StoredRecord();
  auto read = ReadAuditRecord(store.Reader(), 0x40);
  EXPECT_TRUE(read) << read.GetStatus().Text();
  return read ? std::move(read.Value()) : nullptr;
}

TEST(AuditBlock, FullAuditRoundTrips) {
  auto result = MakeResult();
  Audit_Information audit;
  audit.head.time = 0x0A000000;
  audit.head.totalMemoryMB = 8192;
  audit.head.dep = 15;
  audit.head.objectId = ObjectId{0x33445566, 0x00001122};
  audit.texts[0] = "Xeon";
  audit.texts[4] = "";
  audit.BorrowCommon(result.get());
  audit.BuildAuditBlock(0x01FF);
  EXPECT_EQ(audit.head.highestDrive, 5);
  EXPECT_EQ(Text(result->processes->commandLine), "-k net");

  auto back = RoundTrip(audit);
  ASSERT_NE(back, nullptr);
  const PK_WMI_Common& c = *back->Common();
  EXPECT_EQ(back->texts[0], "Xeon");
  EXPECT_EQ(back->texts[4], "");
  EXPECT_FALSE(back->texts[1].has_value());
  EXPECT_EQ(back->head.textLengths[0], 4u);
  EXPECT_EQ(back->head.highestDrive, 5);
  EXPECT_EQ(back->head.dep, 0);
  EXPECT_EQ(c.presence, 0x1FF0u);
  EXPECT_EQ(c.physicalMemoryMB, 8192u);
  EXPECT_EQ(c.macAddress, 0x112233445566ull);
  EXPECT_EQ(c.firewallState, 0x41000u);
  EXPECT_EQ(Text(c.biosVersion), "LENOVO");
  EXPECT_EQ(Text(c.systemDirectory), "C:\\Windows\\system32");
  // Lists come back reversed; printers lose their comments.
  std::string programs;
  for (auto* p = c.software; p != nullptr; p = p->next) programs += Text(p->description);
  EXPECT_EQ(programs, "CBA");
  ASSERT_NE(c.printers, nullptr);
  EXPECT_EQ(Text(c.printers->name), "Laser");
  EXPECT_EQ(c.printers->comment, nullptr);
  ASSERT_NE(c.processes, nullptr);
  EXPECT_EQ(Text(c.processes->commandLine), "-k net");
  EXPECT_NE(c.hotFixes, nullptr);
  EXPECT_NE(c.video, nullptr);
  EXPECT_EQ(back->IPv6Text(), "2001:db8::1");
}

TEST(AuditBlock, SectionsFollowTheAuditCode) {
  struct Case {
    uint16_t code;
    bool programs, printers, hotFixes, video, disks, processes;
  } cases[] = {
      {0x0002, false, false, false, false, true, false},
      {0x000A, false, true, false, false, true, false},
      {0x00C0, false, false, true, true, false, false},  // flags lose bits 6, 7; the items stay
      {0x0110, true, false, false, false, false, true},
  };
  for (const Case& k : cases) {
    auto result = MakeResult();
    Audit_Information audit;
    audit.BorrowCommon(result.get());
    audit.BuildAuditBlock(k.code);
    auto back = RoundTrip(audit);
    ASSERT_NE(back, nullptr);
    const PK_WMI_Common& c = *back->Common();
    SCOPED_TRACE(k.code);
    EXPECT_EQ(c.software != nullptr, k.programs);
    EXPECT_EQ(c.printers != nullptr, k.printers);
    EXPECT_EQ(c.hotFixes != nullptr, k.hotFixes);
    EXPECT_EQ(c.video != nullptr, k.video);
    EXPECT_EQ(c.logicalDisks != nullptr, k.disks);
    EXPECT_EQ(c.processes != nullptr, k.processes);
    EXPECT_EQ(c.systemDirectory != nullptr, k.disks);
    EXPECT_EQ(Text(c.biosVersion), "LENOVO");  // always written with a common
    EXPECT_EQ(c.presence, ShiftedServerAuditWord(k.code));
  }
}

TEST(AuditBlock, HighestDriveAndOldHeads) {
  const struct {
    std::vector<const char*> drives;
    uint8_t highest;
  } cases[] = {{{"A:", "C:", "E:"}, 5}, {{"A:"}, 3}, {{""}, 0}, {{"z:"}, 26}, {{"1:"}, 0}};
  for (const auto& k : cases) {
    PK_WMI_Common common;
    for (const char* drive : k.drives) Push(common.logicalDisks, new PK_WMI_LogicalDisks)->caption = NewAuditText(drive);
    Audit_Information audit;
    audit.BorrowCommon(&common);
    audit.BuildAuditBlock(0x0002);
    EXPECT_EQ(audit.head.highestDrive, k.highest) << k.drives.size();
  }

  Audit_Information old;
  old.head.time = kAuditMemoryValidSince - 1;
  old.head.totalMemoryMB = 512;
  old.BuildAuditBlock(0x0002);
  auto back = RoundTrip(old);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->head.totalMemoryMB, 0u);
  EXPECT_EQ(back->Common()->physicalMemoryMB, 0u);
  EXPECT_EQ(Audit_Information().LoadAuditBlock(), -1);
}

TEST(AuditHeadValues, MulticoreAndAddresses) {
  const struct {
    int8_t logical;
    uint8_t cores, sockets;
    bool multicore;
  } cases[] = {{4, 2, 1, true}, {2, 2, 1, true}, {2, 2, 2, false}, {2, 0, 1, true}, {1, 0, 1, false}, {-1, 0, 0, false}};
  for (const auto& k : cases) {
    Audit_Information audit;
    audit.head.logicalProcessors = k.logical;
    audit.head.cores = k.cores;
    audit.head.sockets = k.sockets;
    EXPECT_EQ(audit.IsMulticore(), k.multicore) << int(k.logical) << " " << int(k.cores) << " " << int(k.sockets);
  }
  Audit_Information audit;
  EXPECT_EQ(audit.IPv4Text(), "N/A");
  EXPECT_EQ(audit.IPv6Text(), "");
  audit.head.ipv4 = 0xC0A80105;
  EXPECT_EQ(audit.IPv4Text(), "192.168.1.5");
  PK_WMI_Common zero;
  audit.BorrowCommon(&zero);
  EXPECT_EQ(audit.IPv6Text(), "");
}

// A record with one text and one processor, for the damage cases.
std::vector<uint8_t> SmallRecord() {
  PK_WMI_Common common;
  Push(common.processors, new PK_WMI_CPU)->name = NewAuditText("Core");
  Audit_Information audit;
  audit.texts[2] = "owner";
  audit.BorrowCommon(&common);
  audit.BuildAuditBlock(0x0003);
  return audit.StoredRecord();
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) { std::memcpy(bytes.data() + at, &word, 4); }

TEST(ReadAuditRecord, SizesMustAgree) {
  const std::vector<uint8_t> good = SmallRecord();
  const uint32_t size = static_cast<uint32_t>(good.size());
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    uint64_t knownSize;
    bool tableKnows;
    StatusCode expected;
  } cases[] = {
      {"intact", [](auto&) {}, 0, true, StatusCode::kOk},
      {"intact, known size", [](auto&) {}, size, true, StatusCode::kOk},
      {"intact, no table size", [](auto&) {}, 0, false, StatusCode::kOk},
      {"device's size differs", [](auto&) {}, size + 4, true, StatusCode::kDamaged},
      {"head size beyond the table", [&](auto& r) { PutWord(r, 120, size - 128 + 64); }, 0, true, StatusCode::kDamaged},
      {"head size beyond the device's", [&](auto& r) { PutWord(r, 120, size - 128 + 64); }, size, false,
       StatusCode::kDamaged},
      {"huge head size", [](auto& r) { PutWord(r, 120, 0xFFFFFFF0); }, 0, false, StatusCode::kDamaged},
      {"head size not whole words", [&](auto& r) { PutWord(r, 120, size - 128 - 2); }, 0, true, StatusCode::kDamaged},
      {"head size below two words", [](auto& r) { PutWord(r, 120, 4); }, 0, true, StatusCode::kDamaged},
      {"word count too large", [](auto& r) { PutWord(r, 128, 0x40000000); }, 0, true, StatusCode::kDamaged},
      {"word count too small", [&](auto& r) { PutWord(r, 128, (size - 128) / 4 - 2); }, 0, true,
       StatusCode::kDamaged},
      {"an item reaching out", [](auto& r) { PutWord(r, 128 + 8, 0x100); }, 0, true, StatusCode::kDamaged},
  };
  for (const Case& c : cases) {
    MemoryRecords store;
    store.tableKnowsSizes = c.tableKnows;
    store.records[0x80] = good;
    c.damage(store.records[0x80]);
    auto read = ReadAuditRecord(store.Reader(), 0x80, c.knownSize);
    EXPECT_EQ(read.IsOk() ? StatusCode::kOk : read.GetStatus().Code(), c.expected) << c.what;
    if (read) {
      EXPECT_EQ(read.Value()->texts[2], "owner");
      EXPECT_EQ(Text(read.Value()->Common()->processors->name), "Core");
    }
  }
  MemoryRecords empty;
  EXPECT_EQ(ReadAuditRecord(empty.Reader(), 0).GetStatus().Code(), StatusCode::kNotFound);
  EXPECT_EQ(ReadAuditRecord(empty.Reader(), 0x80).GetStatus().Code(), StatusCode::kIo);
}

TEST(ReadAuditRecord, FlippedBytesNeverCrash) {
  const std::vector<uint8_t> good = SmallRecord();
  std::mt19937 random(23);
  for (int round = 0; round < 2000; ++round) {
    MemoryRecords store;
    store.tableKnowsSizes = round % 2 == 0;
    std::vector<uint8_t>& record = store.records[0x80] = good;
    for (int flips = 1 + round % 4; flips > 0; --flips) record[random() % record.size()] ^= 1u << (random() % 8);
    auto read = ReadAuditRecord(store.Reader(), 0x80, round % 3 == 0 ? good.size() : 0);
    if (read) {
      EXPECT_NE(read.Value()->Common(), nullptr);
    }
  }
}

TEST(StoredAuditSource, CachesByLocatorAndCountsFailures) {
  MemoryRecords store;
  store.records[0x1'0000'0040] = SmallRecord();
  test::StoredAuditSource source(store.Reader());
  auto first = source.LoadAuditInformation(0x40, 1, 0);
  ASSERT_NE(first, nullptr);
  const int reads = store.reads;
  EXPECT_EQ(source.LoadAuditInformation(0x40, 1, 0), first);
  EXPECT_EQ(store.reads, reads);
  EXPECT_EQ(source.LoadAuditInformation(0x80, 0, 0), nullptr);
  EXPECT_EQ(source.Failures(), 1);
}

}  // namespace
}  // namespace qv
