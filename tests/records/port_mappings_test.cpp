#include "common/records/port_mappings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/records/port_name_table.h"

namespace qv {
namespace {

PortMappingEntry Entry(std::uint32_t key, std::string name, bool locked = false, bool online = false) {
  PortMappingEntry e;
  e.key = key;
  e.name = std::move(name);
  e.locked = locked;
  e.definedOnline = online;
  return e;
}

std::vector<std::uint32_t> Keys(const PortMappings& table) {
  std::vector<PortMappingEntry> entries;
  table.CollectEntries(entries);
  std::vector<std::uint32_t> keys;
  for (const auto& e : entries) keys.push_back(e.key);
  return keys;
}

// A table of one full block (keys 1..28) and a second block with keys 29..31.
std::unique_ptr<PortMappings> TwoBlocks() {
  auto table = std::make_unique<PortMappings>(kPortMapIgnoredDevices);
  for (std::uint32_t key = 1; key <= 31; ++key) EXPECT_EQ(table->Add(Entry(key, fmt::format("n{}", key)), false), 2);
  return table;
}

TEST(PortMappings, TheTwentyNinthEntryOpensASecondBlockOfTheSameKind) {
  PortMappings table(kPortMapWriteAccess);
  for (std::uint32_t key = 1; key <= 28; ++key) ASSERT_EQ(table.Add(Entry(key, "pc" + std::to_string(key)), false), 2);
  EXPECT_EQ(table.BlockCount(), 1);
  EXPECT_EQ(table.Image().count, 28);
  EXPECT_EQ(table.Add(Entry(29, "pc29"), false), 2);
  ASSERT_EQ(table.BlockCount(), 2);
  EXPECT_EQ(table.Next()->Kind(), kPortMapWriteAccess);
  EXPECT_EQ(table.Next()->Image().count, 1);
  EXPECT_EQ(table.Count(), 29);
  EXPECT_EQ(table.FindKey(29).name, "pc29");
}

TEST(PortMappings, AddResultsAndValidation) {
  PortMappings table;
  ASSERT_EQ(table.Add(Entry(80, "http"), false), 2);
  struct Case {
    PortMappingEntry entry;
    int expected;
  };
  const Case cases[] = {
      {Entry(80, "http"), 0},              // same name and flags
      {Entry(80, "web"), 1},               // another name
      {Entry(80, "web", false, true), 1},  // another flag
      {Entry(65535, "x"), -2},
      {Entry(0, "x"), -3},
      {Entry(0, std::string(40, 'a')), -3},  // key 0 is reported first
      {Entry(81, std::string(33, 'a')), -1},
      {Entry(65534, "top"), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(table.Add(c.entry, false), c.expected) << c.entry.key << " " << c.entry.name;
  EXPECT_EQ(table.FindKey(80), Entry(80, "web", false, true));
  EXPECT_EQ(table.FindKey(70000).key, 0u);
}

TEST(PortMappings, ANameOfThirtyTwoBytesFillsItsFieldWithoutATerminator) {
  PortMappings table;
  const std::string name(32, 'N');
  ASSERT_EQ(table.Add(Entry(22, name), false), 2);
  ASSERT_EQ(table.Add(Entry(23, "next"), false), 2);
  EXPECT_EQ(table.Image().names[0][31], 'N');
  EXPECT_EQ(table.NameAt(0), name);
  EXPECT_EQ(table.NameAt(1), "next");
  EXPECT_EQ(table.PortText(22, false), name);
}

TEST(PortMappings, DeletingTheFirstOfThreeMovesTheLastIntoItsSlot) {
  PortMappings table;
  table.Add(Entry(1, "a"), false);
  table.Add(Entry(2, "b"), false);
  table.Add(Entry(3, "c"), false);
  EXPECT_EQ(table.Add(Entry(1, ""), false), 1);
  EXPECT_EQ(table.Image().count, 2);
  EXPECT_EQ(table.NameAt(0), "c");
  EXPECT_EQ(table.NameAt(1), "b");
  EXPECT_EQ(table.KeyAt(2), 0u);
  EXPECT_EQ(table.NameAt(2), "");
}

TEST(PortMappings, DeletingAnAbsentKeyChangesNothing) {
  PortMappings table;
  table.Add(Entry(1, "a"), false);
  const auto before = table.ToBytes();
  EXPECT_EQ(table.Add(Entry(9, ""), false), 0);
  EXPECT_EQ(table.ToBytes(), before);
}

TEST(PortMappings, ALockedEntryIsKeptOnlyWhenTheLockIsRespected) {
  PortMappings table;
  table.Add(Entry(443, "https", true), false);
  EXPECT_EQ(table.Add(Entry(443, "online name", false, true), true), 0);
  EXPECT_EQ(table.Add(Entry(443, "", false, true), true), 0);  // nor deleted
  EXPECT_EQ(table.FindKey(443).name, "https");
  EXPECT_EQ(table.Add(Entry(443, "edited", false), false), 1);
  EXPECT_EQ(table.FindKey(443), Entry(443, "edited"));
  // An unlocked entry yields to the online import.
  EXPECT_EQ(table.Add(Entry(443, "online name", false, true), true), 1);
}

TEST(PortMappings, DeletingTheLastSlotOfAFullBlockPullsAnEntryUpFromTheNextBlock) {
  auto table = TwoBlocks();
  EXPECT_EQ(table->Add(Entry(28, ""), false), 1);
  EXPECT_EQ(table->Image().count, 28);
  EXPECT_EQ(table->KeyAt(27), 31u);
  EXPECT_EQ(table->Next()->Image().count, 2);
  EXPECT_EQ(table->Count(), 30);
  EXPECT_EQ(table->FindKey(28).key, 0u);
}

TEST(PortMappings, AKeyNeverExistsTwiceAfterADeletionFreedAnEarlierSlot) {
  auto table = TwoBlocks();
  // Deleting key 5 moves key 28 (the end of the first block's run) into slot 4
  // and leaves the first block with a free slot.
  ASSERT_EQ(table->Add(Entry(5, ""), false), 1);
  EXPECT_EQ(table->KeyAt(4), 28u);
  EXPECT_EQ(table->Image().count, 27);
  // Key 30 sits in the second block: it is replaced there, not added again.
  EXPECT_EQ(table->Add(Entry(30, "n30"), false), 0);
  EXPECT_EQ(table->Add(Entry(30, "renamed"), false), 1);
  EXPECT_EQ(table->Image().count, 27);
  EXPECT_EQ(table->Count(), 30);
  auto keys = Keys(*table);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 30u), 1);
  EXPECT_EQ(table->FindKey(30).name, "renamed");
  // Deleting it leaves no copy behind.
  EXPECT_EQ(table->Add(Entry(30, ""), false), 1);
  EXPECT_EQ(table->FindKey(30).key, 0u);
  // A new key takes the first block's free slot.
  EXPECT_EQ(table->Add(Entry(100, "new"), false), 2);
  EXPECT_EQ(table->KeyAt(27), 100u);
  EXPECT_EQ(table->BlockCount(), 2);
}

TEST(PortMappings, SlotOperations) {
  PortMappings table;
  table.Add(Entry(1, "a"), false);
  table.Add(Entry(2, "b"), false);
  EXPECT_EQ(table.SetSlot(28, Entry(5, "x")), -1);
  EXPECT_EQ(table.SetSlot(-1, Entry(5, "x")), -1);
  EXPECT_EQ(table.SetSlot(1, Entry(2, "b")), 0);
  EXPECT_EQ(table.KeyAt(28), 0u);
  PortMappingEntry untouched = Entry(7, "keep");
  table.GetSlot(2, untouched);
  EXPECT_EQ(untouched, Entry(7, "keep"));
  EXPECT_EQ(table.TakeLast(0), Entry(2, "b"));
  EXPECT_EQ(table.Image().count, 2);  // TakeLast leaves the count to the caller
  table.Recount();
  EXPECT_EQ(table.Image().count, 1);
  EXPECT_EQ(table.TakeLast(1).key, 0u);  // slot 1 is free and there is no next block
}

TEST(PortMappings, AnAddFillsASlotClearedInsideTheCountedRun) {
  // ClearSlot keeps the count, so the block has a gap inside its run; an entry
  // written after the run would drop out of the recount together with the
  // entries behind the gap.
  struct Case {
    int entries;  // in the first block
    int cleared;  // the slot emptied by ClearSlot
  };
  for (const Case c : {Case{3, 1}, Case{3, 0}, Case{28, 5}, Case{28, 27}}) {
    PortMappings table;
    for (int key = 1; key <= c.entries; ++key) {
      ASSERT_EQ(table.Add(Entry(static_cast<std::uint32_t>(key), fmt::format("n{}", key)), false), 2);
    }
    table.ClearSlot(c.cleared);
    ASSERT_EQ(table.Image().count, c.entries);
    EXPECT_EQ(table.Add(Entry(500, "new"), false), 2) << c.entries << "/" << c.cleared;
    EXPECT_EQ(table.KeyAt(c.cleared), 500u);
    EXPECT_EQ(table.BlockCount(), 1);
    EXPECT_EQ(table.Image().count, c.entries);
    EXPECT_EQ(table.FindKey(500).name, "new");
    for (int key = 1; key <= c.entries; ++key) {
      if (key == c.cleared + 1) continue;
      EXPECT_EQ(table.FindKey(static_cast<std::uint32_t>(key)).key, static_cast<std::uint32_t>(key)) << key;
    }
  }
}

TEST(PortMappings, ListsAndTexts) {
  auto table = TwoBlocks();
  EXPECT_TRUE(table->HasName("n31"));
  EXPECT_FALSE(table->HasName("N31"));
  std::vector<std::pair<std::string, std::uint32_t>> strings;
  table->FillStrings(strings);
  ASSERT_EQ(strings.size(), 31u);
  EXPECT_EQ(strings[30], (std::pair<std::string, std::uint32_t>("n31", 31)));
  PortMappings ports;
  ports.Add(Entry(80, "HTTP"), false);
  EXPECT_EQ(ports.PortText(80, true), "HTTP (80)");
  EXPECT_EQ(ports.PortText(80, false), "HTTP");
  EXPECT_EQ(ports.PortText(81, true), "81");
}

TEST(PortMappings, ImageRoundTripAndFixture) {
  std::array<std::uint8_t, 1024> fixture{};
  fixture[0] = 0x11;  // locator
  fixture[7] = 0x22;
  fixture[8] = 2;  // count
  fixture[9] = 0;  // kind
  // entry 0: port 80, locked; entry 1: port 443, defined online
  fixture[12] = 80;
  fixture[14] = 0x01;
  fixture[16] = 0xBB;
  fixture[17] = 0x01;
  fixture[19] = 0x80;
  std::memcpy(&fixture[124], "http", 4);
  std::memcpy(&fixture[156], "https", 5);
  fixture[1020] = 0xEE;  // a stale pointer: never read, written back as 0
  auto block = PortMappings::FromBytes(fixture);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->Image().locator, 0x2200000000000011u);
  EXPECT_EQ(block->FindKey(80), Entry(80, "http", true, false));
  EXPECT_EQ(block->FindKey(443), Entry(443, "https", false, true));
  EXPECT_EQ(block->Next(), nullptr);
  auto expected = fixture;
  expected[1020] = 0;
  EXPECT_EQ(block->ToBytes(), expected);

  // Built by the operations, the same bytes come out.
  PortMappings built;
  built.Image().locator = 0x2200000000000011u;
  built.Add(Entry(80, "http", true), false);
  built.Add(Entry(443, "https", false, true), false);
  EXPECT_EQ(built.ToBytes(), expected);

  EXPECT_FALSE(PortMappings::FromBytes(std::span(fixture).first(1023)));
  fixture[8] = 29;
  EXPECT_FALSE(PortMappings::FromBytes(fixture));
}

TEST(MergeMappings, FindsAKeyInTheFirstThirtyTwoSlotsOfEachBlock) {
  MergeMappings merge;
  EXPECT_EQ(merge.Image().kind, kPortMapMerge);
  merge.SetEntry(0, 0x100000001ull, 0x200000002ull);
  merge.SetEntry(31, 0x31, 0x310);
  merge.SetEntry(40, 0x40, 0x400);
  for (int slot = 1; slot < 31; ++slot) merge.SetEntry(slot, 1000 + slot, 1);
  auto second = std::make_unique<MergeMappings>();
  second->SetEntry(0, 0x55, 0x5500);
  second->SetEntry(2, 0x66, 0x6600);  // after an all-zero key: not an entry
  merge.SetNext(std::move(second));
  EXPECT_EQ(merge.Find(1, 1), 0x200000002ull);
  EXPECT_EQ(merge.Find(0x31, 0), 0x310u);
  EXPECT_EQ(merge.Find(0x40, 0), 0u);
  EXPECT_EQ(merge.Find(0x55, 0), 0x5500u);
  EXPECT_EQ(merge.Find(0x66, 0), 0u);
  EXPECT_EQ(merge.BlockCount(), 2);

  const auto bytes = merge.ToBytes();
  EXPECT_EQ(bytes[9], 4);
  EXPECT_EQ(bytes[12], 1);  // key low word
  EXPECT_EQ(bytes[16], 1);  // key high word
  EXPECT_EQ(bytes[20], 2);  // value low word
  EXPECT_EQ(bytes[24], 2);  // value high word
  auto copy = MergeMappings::FromBytes(bytes);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ToBytes(), bytes);
  EXPECT_EQ(copy->Find(1, 1), 0x200000002ull);
}

TEST(PortNameTable, CopyIsIndependentAndNullEmptiesIt) {
  auto table = TwoBlocks();
  table->Image().kind = kPortMapTcpPorts;
  table->Next()->Image().kind = kPortMapTcpPorts;
  CopyPortMappings(table.get());
  auto global = GlobalPortMappings();
  EXPECT_EQ(global->BlockCount(), 2);
  EXPECT_EQ(global->Count(), 31);
  table->Add(Entry(31, "changed"), false);
  EXPECT_EQ(GlobalPortText(31, true), "n31 (31)");
  CopyPortMappings(nullptr);
  EXPECT_EQ(GlobalPortMappings()->BlockCount(), 1);
  EXPECT_EQ(GlobalPortMappings()->Count(), 0);
  EXPECT_EQ(GlobalPortText(31, true), "31");
  EXPECT_EQ(global->Count(), 31);  // a snapshot taken earlier stays whole
}

TEST(PortNameTable, ReadersSeeWholeTablesWhileItIsRebuilt) {
  auto table = TwoBlocks();
  std::atomic<bool> stop{false};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::string text = GlobalPortText(30, false);
      if (text != "30" && text != "n30") ++badReads;
    }
  });
  for (int i = 0; i < 2000; ++i) CopyPortMappings(i % 2 ? table.get() : nullptr);
  stop = true;
  reader.join();
  EXPECT_EQ(badReads.load(), 0);
  CopyPortMappings(nullptr);
}

// After removals Count() + 1 names a kept entry; a new name must take a
// number of its own and leave every kept entry as it was.
TEST(PortMappings, NewNamesTakeOneAboveTheHighestNumberAndMatchIgnoringCase) {
  PortMappings table(kPortMapWriteAccess);
  EXPECT_EQ(table.NextFreeKey(), 1u);
  for (std::uint32_t key = 1; key <= 3; ++key) ASSERT_EQ(table.Add(Entry(key, fmt::format("pc{}", key)), false), 2);
  ASSERT_EQ(table.Add(Entry(1, ""), false), 1);  // remove pc1: count 2, pc3 keeps number 3
  EXPECT_EQ(table.HighestKey(), 3u);
  EXPECT_EQ(table.AddNameIfMissing("srv01"), 2);
  std::vector<std::uint32_t> keys = Keys(table);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{2, 3, 4}));
  EXPECT_EQ(table.FindKey(3).name, "pc3");
  EXPECT_EQ(table.FindKey(4).name, "srv01");

  // The names are computer names: "SRV01" and "Srv01" are srv01.
  EXPECT_TRUE(table.HasNameIgnoringCase("SRV01"));
  EXPECT_FALSE(table.HasName("SRV01"));
  EXPECT_EQ(table.AddNameIfMissing("Srv01"), 0);
  EXPECT_EQ(table.Count(), 3);
  EXPECT_FALSE(table.HasNameIgnoringCase("srv0"));

  // No number is left above the highest possible one.
  ASSERT_EQ(table.Add(Entry(kPortMappingsMaxKey, "last"), false), 2);
  EXPECT_EQ(table.NextFreeKey(), 0u);
}

}  // namespace
}  // namespace qv
