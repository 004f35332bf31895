#include "common/records/port_mappings.h"

#include <algorithm>
#include <cstring>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"

namespace qv {

namespace {

std::uint32_t EntryWord(const PortMappingEntry& entry) {
  std::uint32_t word = entry.key & kPortEntryKeyMask;
  if (entry.locked) word |= kPortEntryLocked;
  if (entry.definedOnline) word |= kPortEntryDefinedOnline;
  return word;
}

}  // namespace

// ---------------------------------------------------------------------------
// PortMappings

PortMappings::PortMappings(std::uint8_t kind) : image_{} { image_.kind = kind; }

std::unique_ptr<PortMappings> PortMappings::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kPortMappingsBlockSize) return nullptr;
  auto block = std::make_unique<PortMappings>();
  std::memcpy(&block->image_, bytes.data(), kPortMappingsBlockSize);
  block->image_.next = 0;
  if (block->image_.kind != kPortMapMerge && block->image_.count > kPortMappingsSlots) return nullptr;
  return block;
}

std::array<std::uint8_t, kPortMappingsBlockSize> PortMappings::ToBytes() const {
  std::array<std::uint8_t, kPortMappingsBlockSize> bytes;
  std::memcpy(bytes.data(), &image_, kPortMappingsBlockSize);
  std::memset(bytes.data() + offsetof(PortMappingsImage, next), 0, sizeof(image_.next));
  return bytes;
}

std::unique_ptr<PortMappings> PortMappings::SetNext(std::unique_ptr<PortMappings> next) {
  return ExchangeNext(std::move(next));
}

std::unique_ptr<PortMappings> PortMappings::CloneChain() const {
  return CloneChainWith([](const PortMappings& block) {
    auto copy = std::make_unique<PortMappings>();
    copy->image_ = block.image_;
    copy->image_.next = 0;
    return copy;
  });
}

int PortMappings::Count() const {
  int total = 0;
  for (const PortMappings* b = this; b; b = b->Next()) total += b->image_.count;
  return total;
}

int PortMappings::BlockCount() const { return ChainLength(); }

int PortMappings::UsedSlots() const { return std::min<int>(image_.count, kPortMappingsSlots); }

std::uint32_t PortMappings::KeyAt(int slot) const {
  if (slot < 0 || slot >= kPortMappingsSlots) return 0;
  return image_.entryWords[slot] & kPortEntryKeyMask;
}

std::string PortMappings::NameAt(int slot) const {
  if (slot < 0 || slot >= UsedSlots()) return "";
  return ReadFixedText(image_.names[slot]);
}

void PortMappings::GetSlot(int slot, PortMappingEntry& entry) const {
  if (slot < 0 || slot >= UsedSlots()) return;
  const std::uint32_t word = image_.entryWords[slot];
  entry.key = word & kPortEntryKeyMask;
  entry.name = ReadFixedText(image_.names[slot]);
  entry.locked = (word & kPortEntryLocked) != 0;
  entry.definedOnline = (word & kPortEntryDefinedOnline) != 0;
}

bool PortMappings::SlotHolds(int slot, const PortMappingEntry& entry) const {
  const std::uint32_t word = image_.entryWords[slot];
  return (word & kPortEntryKeyMask) == (entry.key & kPortEntryKeyMask) &&
         ((word & kPortEntryLocked) != 0) == entry.locked &&
         ((word & kPortEntryDefinedOnline) != 0) == entry.definedOnline &&
         ReadFixedText(image_.names[slot]) == entry.name.substr(0, Utf8PrefixLength(entry.name, kPortMappingsNameSize));
}

int PortMappings::SetSlot(int slot, const PortMappingEntry& entry) {
  if (slot < 0 || slot >= kPortMappingsSlots) return -1;
  if (SlotHolds(slot, entry)) return 0;
  image_.entryWords[slot] = EntryWord(entry);
  StoreFixedText(image_.names[slot], entry.name);
  Recount();
  return 1;
}

void PortMappings::ClearSlot(int slot) {
  if (slot < 0 || slot >= UsedSlots()) return;
  std::memset(image_.names[slot], 0, kPortMappingsNameSize);
  image_.entryWords[slot] = 0;
}

void PortMappings::Recount() {
  for (PortMappings* b = this; b; b = b->Next()) {
    int used = 0;
    while (used < kPortMappingsSlots && b->KeyAt(used) != 0) ++used;
    b->image_.count = static_cast<std::uint8_t>(used);
  }
}

PortMappingEntry PortMappings::TakeLast(int fromSlot) {
  for (PortMappings* b = this; b; b = b->Next(), fromSlot = 0) {
    const int used = b->UsedSlots();
    if (fromSlot < 0 || fromSlot >= used || b->KeyAt(fromSlot) == 0) continue;
    int last = fromSlot;
    while (last + 1 < used && b->KeyAt(last + 1) != 0) ++last;
    PortMappingEntry taken;
    b->GetSlot(last, taken);
    b->ClearSlot(last);
    return taken;
  }
  return PortMappingEntry{};
}

int PortMappings::Add(const PortMappingEntry& entry, bool respectLock) {
  if (entry.key == 0) return -3;
  if (entry.name.size() > kPortMappingsNameSize) return -1;
  if (entry.key > kPortMappingsMaxKey) return -2;

  // The key is looked for in the whole chain first, so that it never exists
  // twice and a deletion cannot leave a second copy behind.
  for (PortMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < b->UsedSlots(); ++slot) {
      if (b->KeyAt(slot) != entry.key) continue;
      if (respectLock && (b->image_.entryWords[slot] & kPortEntryLocked) != 0) return 0;
      if (entry.name.empty()) return b->SetSlot(slot, b->TakeLast(slot + 1));
      return b->SetSlot(slot, entry);
    }
  }
  if (entry.name.empty()) return 0;  // nothing to delete

  for (PortMappings* b = this;; b = b->Next()) {
    // A slot emptied inside the counted run (ClearSlot keeps the count) is
    // taken first: an entry written past such a gap would fall outside the
    // recounted run, and with it every entry after the gap.
    const int used = b->UsedSlots();
    int slot = 0;
    while (slot < used && b->KeyAt(slot) != 0) ++slot;
    if (slot < kPortMappingsSlots) {
      b->SetSlot(slot, entry);
      return 2;
    }
    if (!b->Next()) b->ExchangeNext(std::make_unique<PortMappings>(b->image_.kind));
  }
}

PortMappingEntry PortMappings::FindKey(std::uint32_t key) const {
  PortMappingEntry found;
  if (key == 0 || key > 0xFFFF) return found;
  for (const PortMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < b->UsedSlots(); ++slot) {
      if (b->KeyAt(slot) == key) {
        b->GetSlot(slot, found);
        return found;
      }
    }
  }
  return found;
}

bool PortMappings::HasName(std::string_view name) const {
  for (const PortMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < b->UsedSlots(); ++slot) {
      if (ReadFixedText(b->image_.names[slot]) == name) return true;
    }
  }
  return false;
}

bool PortMappings::HasNameIgnoringCase(std::string_view name) const {
  for (const PortMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < b->UsedSlots(); ++slot) {
      if (TextTools::EqualsIgnoringCaseAscii(ReadFixedText(b->image_.names[slot]), name)) return true;
    }
  }
  return false;
}

int PortMappings::RemoveNameIgnoringCase(std::string_view name) {
  // The keys first: a removal may move entries between slots.
  std::vector<std::uint32_t> keys;
  for (const PortMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < b->UsedSlots(); ++slot) {
      if (TextTools::EqualsIgnoringCaseAscii(ReadFixedText(b->image_.names[slot]), name)) keys.push_back(b->KeyAt(slot));
    }
  }
  int removed = 0;
  for (const std::uint32_t key : keys) {
    PortMappingEntry entry;
    entry.key = key;
    if (Add(entry, false) == 1) ++removed;
  }
  return removed;
}

std::uint32_t PortMappings::HighestKey() const {
  std::uint32_t highest = 0;
  for (const PortMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < b->UsedSlots(); ++slot) highest = std::max(highest, b->KeyAt(slot));
  }
  return highest;
}

std::uint32_t PortMappings::NextFreeKey() const {
  const std::uint32_t highest = HighestKey();
  return highest >= kPortMappingsMaxKey ? 0 : highest + 1;
}

int PortMappings::AddNameIfMissing(std::string_view name) {
  if (HasNameIgnoringCase(name)) return 0;
  PortMappingEntry entry;
  entry.key = NextFreeKey();
  entry.name = std::string(name);
  return Add(entry, false);
}

std::string PortMappings::PortText(std::uint32_t port, bool withNumber) const {
  const PortMappingEntry entry = FindKey(port);
  if (entry.key == 0) return std::to_string(port);
  if (!withNumber) return entry.name;
  return entry.name + " (" + std::to_string(port) + ")";
}

void PortMappings::FillStrings(std::vector<std::pair<std::string, std::uint32_t>>& list) const {
  for (const PortMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < b->UsedSlots(); ++slot) {
      list.emplace_back(ReadFixedText(b->image_.names[slot]), b->KeyAt(slot));
    }
  }
}

void PortMappings::CollectEntries(std::vector<PortMappingEntry>& entries) const {
  for (const PortMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < b->UsedSlots(); ++slot) {
      if (b->KeyAt(slot) == 0) continue;
      PortMappingEntry entry;
      b->GetSlot(slot, entry);
      entries.push_back(std::move(entry));
    }
  }
}

// ---------------------------------------------------------------------------
// MergeMappings

MergeMappings::MergeMappings() : image_{} { image_.kind = kPortMapMerge; }

std::unique_ptr<MergeMappings> MergeMappings::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kPortMappingsBlockSize) return nullptr;
  auto block = std::make_unique<MergeMappings>();
  std::memcpy(&block->image_, bytes.data(), kPortMappingsBlockSize);
  block->image_.next = 0;
  return block;
}

std::array<std::uint8_t, kPortMappingsBlockSize> MergeMappings::ToBytes() const {
  std::array<std::uint8_t, kPortMappingsBlockSize> bytes;
  std::memcpy(bytes.data(), &image_, kPortMappingsBlockSize);
  std::memset(bytes.data() + offsetof(MergeMappingsImage, next), 0, sizeof(image_.next));
  return bytes;
}

std::unique_ptr<MergeMappings> MergeMappings::SetNext(std::unique_ptr<MergeMappings> next) {
  return ExchangeNext(std::move(next));
}

int MergeMappings::BlockCount() const { return ChainLength(); }

bool MergeMappings::SetEntry(int slot, std::uint64_t key, std::uint64_t value) {
  if (slot < 0 || slot >= kMergeMappingsSlots) return false;
  auto& e = image_.entries[slot];
  e[0] = static_cast<std::uint32_t>(key);
  e[1] = static_cast<std::uint32_t>(key >> 32);
  e[2] = static_cast<std::uint32_t>(value);
  e[3] = static_cast<std::uint32_t>(value >> 32);
  return true;
}

std::uint64_t MergeMappings::Find(std::uint32_t keyLow, std::uint32_t keyHigh) const {
  for (const MergeMappings* b = this; b; b = b->Next()) {
    for (int slot = 0; slot < kMergeMappingsSearchedSlots; ++slot) {
      const auto& e = b->image_.entries[slot];
      if (e[0] == 0 && e[1] == 0) break;
      if (e[0] == keyLow && e[1] == keyHigh) return (static_cast<std::uint64_t>(e[3]) << 32) | e[2];
    }
  }
  return 0;
}

}  // namespace qv
