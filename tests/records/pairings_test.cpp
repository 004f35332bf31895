#include "common/records/pairings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(Pairings, TheHundredTwentyEighthPairingChainsASecondBlock) {
  Pairings chain(kPairingsKindPairs);
  for (int i = 1; i <= 127; ++i) ASSERT_EQ(Pairings::Add(&chain, i, false, 1, 2), 1);
  EXPECT_EQ(chain.BlockCount(), 1);
  EXPECT_EQ(Pairings::Add(&chain, 128, false, 1, 2), 1);
  ASSERT_EQ(chain.BlockCount(), 2);
  EXPECT_EQ(chain.Next()->Kind(), kPairingsKindPairs);
  EXPECT_EQ(chain.Next()->Image().pairs[0].target, 128u);
  EXPECT_TRUE(Pairings::Contains(&chain, 128, false, 1, 2));
  // Bytes past the 127 pairings stay 0.
  const auto bytes = chain.ToBytes();
  for (std::size_t i = 1032; i < kPairingsBlockSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(Pairings, RemovedSlotsAreReusedFirst) {
  Pairings chain(kPairingsKindPairs);
  Pairings::Add(&chain, 7, false, 1, 10);
  Pairings::Add(&chain, 8, false, 1, 10);
  Pairings::Add(&chain, 7, false, 2, 11);
  EXPECT_EQ(Pairings::RemoveId(&chain, 7, false), 2);
  EXPECT_EQ(chain.Image().pairs[0].target, 0u);
  EXPECT_EQ(chain.Image().pairs[2].target, 0u);
  EXPECT_EQ(Pairings::Add(&chain, 9, false, 3, 12), 1);
  EXPECT_EQ(chain.Image().pairs[0].target, 9u);
  EXPECT_EQ(Pairings::RemoveId(&chain, 7, false), 0);
  EXPECT_FALSE(Pairings::Contains(&chain, 7, false, 1, 10));
  EXPECT_TRUE(Pairings::Contains(&chain, 8, false, 1, 10));
}

TEST(Pairings, TheDomainFlagSeparatesDomainsFromRecords) {
  Pairings chain(kPairingsKindPairs);
  Pairings::Add(&chain, 5, true, 3, 4);
  EXPECT_TRUE(Pairings::Contains(&chain, 5, true, 3, 4));
  EXPECT_FALSE(Pairings::Contains(&chain, 5, false, 3, 4));
  EXPECT_EQ(chain.Image().pairs[0].target, 0x80000005u);
  EXPECT_EQ(Pairings::RemoveId(&chain, 5, false), 0);
  EXPECT_EQ(Pairings::RemoveId(&chain, 5, true), 1);
  // The default domains carry negative ids.
  Pairings::Add(&chain, -2, true, 3, 4);
  EXPECT_TRUE(Pairings::Contains(&chain, -2, true, 3, 4));
  EXPECT_EQ(chain.Image().pairs[0].target, 0xFFFFFFFEu);
}

TEST(Pairings, FreeSlotsAreNeverMatched) {
  Pairings chain(kPairingsKindPairs);
  Pairings::Add(&chain, 0, false, 6, 9);  // any target
  EXPECT_TRUE(Pairings::Contains(&chain, 0, false, 6, 9));
  EXPECT_FALSE(Pairings::Contains(&chain, 0, false, 0, 0));
  std::vector<std::uint16_t> values;
  EXPECT_TRUE(Pairings::CollectPairs(&chain, 0, false, values));
  EXPECT_EQ(values, (std::vector<std::uint16_t>{9, 6}));
  EXPECT_EQ(Pairings::RemoveId(&chain, 0, false), 1);
}

TEST(Pairings, CollectPairsSpansBlocksMonitorBeforeResponse) {
  Pairings chain(kPairingsKindPairs);
  Pairings::Add(&chain, 42, false, 100, 200);
  for (int i = 0; i < 126; ++i) Pairings::Add(&chain, 1, false, 1, 1);
  Pairings::Add(&chain, 42, false, 101, 201);
  ASSERT_EQ(chain.BlockCount(), 2);
  std::vector<std::uint16_t> values;
  EXPECT_TRUE(Pairings::CollectPairs(&chain, 42, false, values));
  EXPECT_EQ(values, (std::vector<std::uint16_t>{200, 100, 201, 101}));
  std::vector<std::uint16_t> none;
  EXPECT_FALSE(Pairings::CollectPairs(&chain, 43, false, none));
  EXPECT_TRUE(none.empty());
}

TEST(Pairings, NoTable) {
  std::vector<std::uint16_t> values;
  EXPECT_EQ(Pairings::Add(nullptr, 1, false, 1, 1), -1);
  EXPECT_FALSE(Pairings::Contains(nullptr, 1, false, 1, 1));
  EXPECT_EQ(Pairings::RemoveId(nullptr, 1, false), -1);
  EXPECT_FALSE(Pairings::CollectPairs(nullptr, 1, false, values));
  EXPECT_EQ(Pairings::FindText(static_cast<Pairings*>(nullptr), 1, false), nullptr);
  EXPECT_EQ(Pairings::AddText(nullptr, 1, false, "a@b"), nullptr);
}

TEST(Pairings, IsEmptyLooksAtTheEntryAreaOnly) {
  Pairings block(kPairingsKindTexts);
  block.Image().locator = 77;
  EXPECT_TRUE(block.IsEmpty());
  Pairings::AddText(&block, 3, false, "x@example.org");
  EXPECT_FALSE(block.IsEmpty());
  block.Image().texts[0] = PairingTextEntry{};
  EXPECT_TRUE(block.IsEmpty());
  block.Image().area[8127] = 1;  // byte 8143, the last of the area
  EXPECT_FALSE(block.IsEmpty());
}

TEST(PairingTextEntry, SetCapsTheTextAndMarksTheId) {
  PairingTextEntry entry{};
  entry.Set(std::string(400, 'm'), 12, false);
  EXPECT_EQ(entry.Text(), std::string(319, 'm'));
  EXPECT_EQ(entry.text[319], '\0');
  EXPECT_EQ(entry.id, 12u);
  entry.Set("", 12, true);
  EXPECT_EQ(entry.id, 0x8000000Cu);
  EXPECT_EQ(entry.Text(), "");
  entry.Set("a@b", 12, false);
  entry.Clear();
  EXPECT_TRUE(entry.IsFree());
  EXPECT_EQ(entry.id, 0x7FFFFFFFu);
  EXPECT_EQ(entry.Text(), "");
  // A free entry shows no text even when bytes are left in it.
  std::strcpy(entry.text, "stale");
  EXPECT_EQ(entry.Text(), "");
}

TEST(Pairings, AddressEntriesChainAfterTwentyFive) {
  Pairings chain(kPairingsKindTexts);
  for (std::uint32_t id = 1; id <= 25; ++id)
    ASSERT_NE(Pairings::AddText(&chain, id, false, fmt::format("u{}", id)), nullptr);
  EXPECT_EQ(chain.BlockCount(), 1);
  PairingTextEntry* entry = Pairings::AddText(&chain, 26, false, "u26@example.org");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(chain.BlockCount(), 2);
  EXPECT_EQ(entry, &chain.Next()->Image().texts[0]);
  EXPECT_EQ(Pairings::FindText(&chain, 26, false), entry);
  EXPECT_EQ(Pairings::FindText(&chain, 26, true), nullptr);
  // A cleared entry is reused by the next add.
  Pairings::FindText(&chain, 4, false)->Clear();
  EXPECT_EQ(Pairings::FindText(&chain, 4, false), nullptr);
  EXPECT_EQ(Pairings::AddText(&chain, 99, false, "new"), &chain.Image().texts[3]);
  // Ids that read as a free entry cannot be stored.
  EXPECT_EQ(Pairings::AddText(&chain, 0, false, "lost"), nullptr);
  EXPECT_EQ(Pairings::AddText(&chain, 0x7FFFFFFF, false, "lost"), nullptr);
  EXPECT_EQ(Pairings::FindText(&chain, 0, false), nullptr);
}

TEST(Pairings, ImageRoundTripAndFixture) {
  std::array<std::uint8_t, kPairingsBlockSize> fixture{};
  fixture[0] = 9;  // locator
  fixture[8] = 0;  // kind 0
  // slot 0: domain 5, response 3, monitor 4
  fixture[16] = 5;
  fixture[19] = 0x80;
  fixture[20] = 3;
  fixture[22] = 4;
  // slot 126, the last: record 0x0102, response 0x0201, monitor 0xFFFF (-1)
  fixture[16 + 126 * 8] = 0x02;
  fixture[17 + 126 * 8] = 0x01;
  fixture[20 + 126 * 8] = 0x01;
  fixture[21 + 126 * 8] = 0x02;
  fixture[22 + 126 * 8] = 0xFF;
  fixture[23 + 126 * 8] = 0xFF;
  fixture[8188] = 0xAB;  // a stale pointer
  auto block = Pairings::FromBytes(fixture);
  ASSERT_TRUE(block);
  EXPECT_TRUE(Pairings::Contains(block.get(), 5, true, 3, 4));
  EXPECT_TRUE(Pairings::Contains(block.get(), 0x0102, false, 0x0201, -1));
  EXPECT_EQ(block->Next(), nullptr);
  auto expected = fixture;
  expected[8188] = 0;
  EXPECT_EQ(block->ToBytes(), expected);
  EXPECT_FALSE(Pairings::FromBytes(std::span(fixture).first(8191)));

  // An address entry: id word at 16, text at 20; the next at 16 + 324.
  Pairings texts(kPairingsKindTexts);
  Pairings::AddText(&texts, 7, true, "ops@example.org");
  Pairings::AddText(&texts, 8, false, "b");
  const auto bytes = texts.ToBytes();
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[16], 7);
  EXPECT_EQ(bytes[19], 0x80);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[20])), "ops@example.org");
  EXPECT_EQ(bytes[16 + 324], 8);
  EXPECT_EQ(bytes[20 + 324], 'b');
  auto copy = Pairings::FromBytes(bytes);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ToBytes(), bytes);
  EXPECT_EQ(Pairings::FindText(copy.get(), 7, true)->Text(), "ops@example.org");

  PairingTextEntry single{};
  ASSERT_TRUE(single.FromBytes(std::span(bytes).subspan(16, kPairingTextEntrySize)));
  EXPECT_EQ(single.Text(), "ops@example.org");
  EXPECT_EQ(single.ToBytes().size(), 324u);
  EXPECT_FALSE(single.FromBytes(std::span(bytes).subspan(16, 323)));
}

}  // namespace
}  // namespace qv
