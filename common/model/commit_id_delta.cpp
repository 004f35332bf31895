#include "common/model/commit_id_delta.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "common/base/id_list.h"
#include "common/model/commit_record.h"
#include "common/model/commit_trailer.h"

namespace qv {
namespace {

constexpr std::uint8_t kChangeAdded = 1;
constexpr std::uint8_t kChangeRemoved = 2;

bool SamePairing(const Pairing& a, const Pairing& b) {
  return a.target == b.target && a.responseId == b.responseId && a.monitorId == b.monitorId;
}

// Monitor and response ids are the positive 16-bit numbers (the editors
// hand out 1 to 32767); a negative one, a new record's -1 among them, names
// nothing a list or a pairing may hold.
constexpr int kHighestListId = 0x7FFF;

bool IsListId(int id) { return id >= 1 && id <= kHighestListId; }

bool HoldsPairing(std::span<const Pairing> pairs, const Pairing& pair) {
  return std::any_of(pairs.begin(), pairs.end(), [&pair](const Pairing& p) { return SamePairing(p, pair); });
}

// The ids of a list up to its first 0.
std::span<const std::int16_t> UsedIds(std::span<const std::int16_t> list) {
  const auto end = std::find(list.begin(), list.end(), std::int16_t{0});
  return list.first(static_cast<std::size_t>(end - list.begin()));
}

bool ListHas(std::span<const std::int16_t> list, std::int16_t id) {
  const auto used = UsedIds(list);
  return std::find(used.begin(), used.end(), id) != used.end();
}

std::string PairingText(const Pairing& pair) {
  const std::string target = pair.target == 0                          ? "0"
                             : (pair.target & kPairingDomainFlag) != 0 ? fmt::format("d{}", pair.target & kPairingIdMask)
                                                                       : fmt::format("{}", pair.target);
  return fmt::format("{}/{}/{}", pair.monitorId, pair.responseId, target);
}

}  // namespace

bool IsIdDeltaCommitKind(std::string_view kind) {
  const CommitKindInfo* info = FindCommitKind(kind);
  return info != nullptr && (info->kind == kCommitNodeMonitors || info->kind == kCommitDomainMonitors ||
                             info->kind == kCommitPairings);
}

void AppendListDelta(IdDelta& delta, IdDeltaList list, std::span<const std::int16_t> before,
                     std::span<const std::int16_t> after) {
  for (const std::int16_t id : UsedIds(before)) {
    if (!ListHas(after, id)) delta.push_back({list, false, id, {}});
  }
  for (const std::int16_t id : UsedIds(after)) {
    if (!ListHas(before, id)) delta.push_back({list, true, id, {}});
  }
}

std::vector<Pairing> UsedPairings(const Pairings* chain) {
  std::vector<Pairing> pairs;
  for (const Pairings* block = chain; block != nullptr; block = block->Next()) {
    for (const Pairing& pair : block->Image().pairs) {
      if (!pair.IsFree()) pairs.push_back(pair);
    }
  }
  return pairs;
}

IdDelta PairingDelta(std::span<const Pairing> before, std::span<const Pairing> after) {
  IdDelta delta;
  for (const Pairing& pair : before) {
    if (!HoldsPairing(after, pair)) delta.push_back({IdDeltaList::kPairings, false, 0, pair});
  }
  for (const Pairing& pair : after) {
    if (!HoldsPairing(before, pair)) delta.push_back({IdDeltaList::kPairings, true, 0, pair});
  }
  return delta;
}

std::vector<std::uint8_t> EncodeIdDelta(const IdDelta& delta) {
  std::vector<std::uint8_t> out(std::begin(kIdDeltaMagic), std::end(kIdDeltaMagic));
  out.reserve(kIdDeltaHeadSize + delta.size() * kIdDeltaEntrySize);
  PutTrailer16(out, static_cast<std::uint16_t>(delta.size()));
  PutTrailer16(out, kIdDeltaVersion);
  for (const IdDeltaEntry& entry : delta) {
    out.push_back(static_cast<std::uint8_t>(entry.list));
    out.push_back(entry.added ? kChangeAdded : kChangeRemoved);
    PutTrailer16(out, 0);
    std::uint8_t value[8] = {};
    if (entry.list == IdDeltaList::kPairings) {
      std::memcpy(value, &entry.pairing, sizeof value);
    } else {
      std::memcpy(value, &entry.id, sizeof entry.id);
    }
    out.insert(out.end(), std::begin(value), std::end(value));
  }
  return out;
}

bool HoldsIdDelta(std::span<const std::uint8_t> trailing) {
  return trailing.size() >= sizeof kIdDeltaMagic &&
         std::memcmp(trailing.data(), kIdDeltaMagic, sizeof kIdDeltaMagic) == 0;
}

IdDeltaRead ReadIdDelta(std::string_view kind, std::span<const std::uint8_t> trailing) {
  IdDeltaRead read;
  const std::optional<std::uint16_t> count =
      ReadTrailerHead(trailing, kIdDeltaVersion, kIdDeltaEntrySize, read.reason);
  if (!count) return read;
  const CommitKindInfo* info = FindCommitKind(kind);
  const bool pairings = info != nullptr && info->kind == kCommitPairings;
  IdDelta delta;
  delta.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t at = kIdDeltaHeadSize + i * kIdDeltaEntrySize;
    const std::uint8_t list = trailing[at];
    const std::uint8_t change = trailing[at + 1];
    IdDeltaEntry entry;
    entry.list = static_cast<IdDeltaList>(list);
    entry.added = change == kChangeAdded;
    std::memcpy(&entry.pairing, trailing.data() + at + 4, sizeof entry.pairing);
    std::memcpy(&entry.id, trailing.data() + at + 4, sizeof entry.id);
    const bool restZero = std::all_of(trailing.begin() + static_cast<std::ptrdiff_t>(at + 6),
                                      trailing.begin() + static_cast<std::ptrdiff_t>(at + kIdDeltaEntrySize),
                                      [](std::uint8_t b) { return b == 0; });
    if (pairings ? list != 2 : list > 1) {
      read.reason = fmt::format("entry {} names list {}, which a {} record does not hold", i, list, kind);
    } else if (change != kChangeAdded && change != kChangeRemoved) {
      read.reason = fmt::format("entry {} has change {}, neither added (1) nor removed (2)", i, change);
    } else if (ReadTrailer16(trailing, at + 2) != 0) {
      read.reason = fmt::format("entry {} has reserved bytes set", i);
    } else if (pairings ? entry.pairing.IsFree() : (entry.id == 0 || !restZero)) {
      read.reason = fmt::format("entry {} holds no {}", i, pairings ? "pairing" : "id");
    } else if (pairings ? entry.pairing.monitorId > kHighestListId || entry.pairing.responseId > kHighestListId
                        : !IsListId(entry.id)) {
      read.reason = pairings ? fmt::format("entry {} pairs monitor {} with response {}, outside the ids 1 to {}", i,
                                           static_cast<std::int16_t>(entry.pairing.monitorId),
                                           static_cast<std::int16_t>(entry.pairing.responseId), kHighestListId)
                             : fmt::format("entry {} holds id {}, outside the ids 1 to {}", i, entry.id, kHighestListId);
    }
    if (!read.reason.empty()) return read;
    delta.push_back(entry);
  }
  read.valid = true;
  read.delta = std::move(delta);
  return read;
}

IdListTrailer ReadIdListTrailer(std::string_view kind, std::span<const std::uint8_t> trailing,
                                std::size_t payloadSize) {
  IdListTrailer trailer;
  if (trailing.empty()) return trailer;
  trailer.state = IdListTrailer::State::kDamaged;
  if (HoldsIdDelta(trailing)) {
    IdDeltaRead read = ReadIdDelta(kind, trailing);
    if (!read.valid) {
      trailer.reason = std::move(read.reason);
      return trailer;
    }
    trailer.state = IdListTrailer::State::kDelta;
    trailer.delta = std::move(read.delta);
    return trailer;
  }
  const bool markable = IsMarkableCommitKind(kind);
  if (markable) {
    FieldMarkRead read = ReadFieldMark(trailing, payloadSize);
    if (read.state == FieldMarkRead::State::kValid) {
      trailer.state = IdListTrailer::State::kFieldMark;
      trailer.mark = std::move(read.mark);
      return trailer;
    }
    if (read.state == FieldMarkRead::State::kDamaged) {
      trailer.reason = "a damaged field mark stands in its place: " + read.reason;
      return trailer;
    }
  }
  std::string head;
  for (std::size_t i = 0; i < std::min<std::size_t>(trailing.size(), sizeof kIdDeltaMagic); ++i) {
    head += fmt::format("{}{:02X}", i == 0 ? "" : " ", trailing[i]);
  }
  trailer.reason = fmt::format("{} bytes after the payload begin {}, {}", trailing.size(), head,
                               markable ? "neither \"QVID\" nor \"QVFM\"" : "not \"QVID\"");
  return trailer;
}

std::vector<std::int16_t> ApplyListDelta(const IdDelta& delta, std::span<std::int16_t> monitors,
                                         std::span<std::int16_t> responses) {
  std::vector<std::int16_t> notAdded;
  for (const IdDeltaEntry& entry : delta) {
    if (entry.list == IdDeltaList::kPairings) continue;
    const std::span<std::int16_t> list = entry.list == IdDeltaList::kMonitors ? monitors : responses;
    const int result = EditIdList(list.data(), static_cast<int>(list.size()), entry.id, !entry.added);
    if (entry.added && result == kIdListNothingDone) notAdded.push_back(entry.id);
  }
  return notAdded;
}

bool ApplyPairingDelta(const IdDelta& delta, Pairings* chain) {
  for (const IdDeltaEntry& entry : delta) {
    if (entry.list != IdDeltaList::kPairings) continue;
    if (!entry.added) {
      for (Pairings* block = chain; block != nullptr; block = block->Next()) {
        for (Pairing& pair : block->Image().pairs) {
          if (SamePairing(pair, entry.pairing)) pair = Pairing{};
        }
      }
      continue;
    }
    if (chain == nullptr) return false;
    const Pairing& pair = entry.pairing;
    const bool domain = (pair.target & kPairingDomainFlag) != 0;
    const auto target = static_cast<std::int32_t>(pair.target & kPairingIdMask);
    const auto response = static_cast<std::int16_t>(pair.responseId);
    const auto monitor = static_cast<std::int16_t>(pair.monitorId);
    if (!Pairings::Contains(chain, target, domain, response, monitor)) {
      Pairings::Add(chain, target, domain, response, monitor);
    }
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> IdDeltaFields(const IdDelta& delta) {
  static constexpr const char* kListNames[] = {"monitorIds", "responseIds", "pairs"};
  std::vector<std::pair<std::string, std::string>> fields;
  for (const bool added : {true, false}) {
    for (const int list : {0, 1, 2}) {
      std::string values;
      for (const IdDeltaEntry& entry : delta) {
        if (entry.added != added || static_cast<int>(entry.list) != list) continue;
        if (!values.empty()) values += ',';
        values += entry.list == IdDeltaList::kPairings ? PairingText(entry.pairing) : std::to_string(entry.id);
      }
      if (!values.empty()) fields.emplace_back(fmt::format("{}.{}", kListNames[list], added ? "added" : "removed"), values);
    }
  }
  return fields;
}

}  // namespace qv
