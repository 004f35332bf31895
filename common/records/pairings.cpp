#include "common/records/pairings.h"

#include <algorithm>
#include <cstring>

#include "common/base/fixed_text.h"

namespace qv {

// ---------------------------------------------------------------------------
// PairingTextEntry

void PairingTextEntry::Set(std::string_view newText, std::uint32_t newId, bool flag) {
  std::memset(text, 0, sizeof(text));
  StoreFixedText(text, kPairingTextMaxLength, newText);
  id = (newId & kPairingIdMask) | (flag ? kPairingDomainFlag : 0u);
}

std::string PairingTextEntry::Text() const {
  if (IsFree()) return "";
  return ReadFixedText(text);
}

void PairingTextEntry::Clear() {
  id = kPairingTextFreeId;
  std::memset(text, 0, sizeof(text));
}

std::array<std::uint8_t, kPairingTextEntrySize> PairingTextEntry::ToBytes() const {
  std::array<std::uint8_t, kPairingTextEntrySize> bytes;
  std::memcpy(bytes.data(), this, kPairingTextEntrySize);
  return bytes;
}

bool PairingTextEntry::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kPairingTextEntrySize) return false;
  std::memcpy(this, bytes.data(), kPairingTextEntrySize);
  return true;
}

// ---------------------------------------------------------------------------
// Pairings

Pairings::Pairings(std::uint8_t kind) : image_{} { image_.kind = kind; }

std::unique_ptr<Pairings> Pairings::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kPairingsBlockSize) return nullptr;
  auto block = std::make_unique<Pairings>(kPairingsKindPairs);
  std::memcpy(&block->image_, bytes.data(), kPairingsBlockSize);
  block->image_.next = 0;
  return block;
}

std::array<std::uint8_t, kPairingsBlockSize> Pairings::ToBytes() const {
  std::array<std::uint8_t, kPairingsBlockSize> bytes;
  std::memcpy(bytes.data(), &image_, kPairingsBlockSize);
  std::memset(bytes.data() + offsetof(PairingsImage, next), 0, sizeof(image_.next));
  return bytes;
}

std::unique_ptr<Pairings> Pairings::SetNext(std::unique_ptr<Pairings> next) {
  return ExchangeNext(std::move(next));
}

std::unique_ptr<Pairings> Pairings::CloneChain() const {
  return CloneChainWith([](const Pairings& block) {
    auto copy = std::make_unique<Pairings>(block.Kind());
    copy->image_ = block.image_;
    return copy;
  });
}

int Pairings::BlockCount() const { return ChainLength(); }

bool Pairings::IsEmpty() const {
  return std::all_of(std::begin(image_.area), std::end(image_.area), [](std::uint8_t b) { return b == 0; });
}

std::uint32_t Pairings::TargetWord(std::int32_t target, bool domainFlag) {
  return (static_cast<std::uint32_t>(target) & kPairingIdMask) | (domainFlag ? kPairingDomainFlag : 0u);
}

int Pairings::Add(Pairings* chain, std::int32_t target, bool domainFlag, std::int16_t responseId,
                  std::int16_t monitorId) {
  if (!chain) return -1;
  const Pairing pairing{TargetWord(target, domainFlag), static_cast<std::uint16_t>(responseId),
                        static_cast<std::uint16_t>(monitorId)};
  for (Pairings* b = chain;; b = b->Next()) {
    for (Pairing& slot : b->image_.pairs) {
      if (slot.IsFree()) {
        slot = pairing;
        return 1;
      }
    }
    if (!b->Next()) b->ExchangeNext(std::make_unique<Pairings>(b->image_.kind));
  }
}

bool Pairings::Contains(const Pairings* chain, std::int32_t target, bool domainFlag, std::int16_t responseId,
                        std::int16_t monitorId) {
  const std::uint32_t word = TargetWord(target, domainFlag);
  const auto response = static_cast<std::uint16_t>(responseId);
  const auto monitor = static_cast<std::uint16_t>(monitorId);
  for (const Pairings* b = chain; b; b = b->Next()) {
    for (const Pairing& slot : b->image_.pairs) {
      if (!slot.IsFree() && slot.target == word && slot.responseId == response && slot.monitorId == monitor) {
        return true;
      }
    }
  }
  return false;
}

int Pairings::RemoveId(Pairings* chain, std::int32_t target, bool domainFlag) {
  if (!chain) return -1;
  const std::uint32_t word = TargetWord(target, domainFlag);
  int cleared = 0;
  for (Pairings* b = chain; b; b = b->Next()) {
    for (Pairing& slot : b->image_.pairs) {
      if (!slot.IsFree() && slot.target == word) {
        slot = Pairing{};
        ++cleared;
      }
    }
  }
  return cleared;
}

bool Pairings::CollectPairs(const Pairings* chain, std::int32_t target, bool domainFlag,
                            std::vector<std::uint16_t>& values) {
  const std::uint32_t word = TargetWord(target, domainFlag);
  bool found = false;
  for (const Pairings* b = chain; b; b = b->Next()) {
    for (const Pairing& slot : b->image_.pairs) {
      if (!slot.IsFree() && slot.target == word) {
        values.push_back(slot.monitorId);
        values.push_back(slot.responseId);
        found = true;
      }
    }
  }
  return found;
}

const PairingTextEntry* Pairings::FindText(const Pairings* chain, std::uint32_t id, bool flag) {
  const std::uint32_t word = (id & kPairingIdMask) | (flag ? kPairingDomainFlag : 0u);
  for (const Pairings* b = chain; b; b = b->Next()) {
    for (const PairingTextEntry& entry : b->image_.texts) {
      if (!entry.IsFree() && entry.id == word) return &entry;
    }
  }
  return nullptr;
}

PairingTextEntry* Pairings::FindText(Pairings* chain, std::uint32_t id, bool flag) {
  return const_cast<PairingTextEntry*>(FindText(static_cast<const Pairings*>(chain), id, flag));
}

PairingTextEntry* Pairings::AddText(Pairings* chain, std::uint32_t id, bool flag, std::string_view text) {
  if (!chain) return nullptr;
  // An id that reads as a free entry could never be found again.
  const std::uint32_t word = (id & kPairingIdMask) | (flag ? kPairingDomainFlag : 0u);
  if (word == 0 || word == kPairingTextFreeId) return nullptr;
  for (Pairings* b = chain;; b = b->Next()) {
    for (PairingTextEntry& entry : b->image_.texts) {
      if (entry.IsFree()) {
        entry.Set(text, id, flag);
        return &entry;
      }
    }
    if (!b->Next()) b->ExchangeNext(std::make_unique<Pairings>(b->image_.kind));
  }
}

}  // namespace qv
