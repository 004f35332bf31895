#include "common/database/ydb_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/database/ydb_format.h"
#include "platform/date_time.h"

namespace qv {

YDB_Cache::YDB_Cache(uint64_t memoryMb, uint64_t diskMb, std::string folder) {
  SetLimits(memoryMb, diskMb, folder);
}

YDB_Cache::~YDB_Cache() { Clear(); }

void YDB_Cache::SetLimits(uint64_t memoryMb, uint64_t diskMb, const std::string& folder) {
  memoryLimit_ = memoryMb << 20;
  diskLimit_ = diskMb << 20;
  memorySwitch_ = memoryLimit_ != 0;
  diskSwitch_ = diskLimit_ != 0;
  folder_ = folder;
}

void YDB_Cache::Retire(std::list<CacheUnit>::iterator it) {
  retiredMissBytes_ += it->missBytes;
  retiredHitBytes_ += it->hitBytes;
  retiredHits_ += it->hits;
  retiredMisses_ += it->misses;
  retiredStores_ += it->stores;
  bytesHeld_ -= it->filled;
  if (recent_ == &*it) recent_ = nullptr;
  units_.erase(it);
}

void YDB_Cache::Clear() {
  while (!units_.empty()) Retire(units_.begin());
  recent_ = nullptr;
}

void YDB_Cache::SetEnabled(bool on) {
  on_ = on;
  if (!on) Clear();
}

CacheUnit* YDB_Cache::Recent(uint64_t start, uint64_t end, bool withinFilled) const {
  if (recent_ == nullptr || recent_->start > start) return nullptr;
  const uint64_t reach = withinFilled ? recent_->start + recent_->filled : recent_->limit;
  return end <= reach ? recent_ : nullptr;
}

bool YDB_Cache::Lookup(void* destination, uint64_t size, uint64_t offset) {
  const auto holds = [&](const CacheUnit& unit) {
    return unit.start <= offset && offset - unit.start <= unit.filled && size <= unit.filled - (offset - unit.start);
  };
  CacheUnit* found = recent_ != nullptr && holds(*recent_) ? recent_ : nullptr;
  // Units do not overlap: bytes inside the recent unit's extent that it does
  // not hold are held by no other.
  const bool inRecentExtent = recent_ != nullptr && recent_->start <= offset && offset < recent_->limit;
  for (auto it = units_.begin(); found == nullptr && !inRecentExtent && it != units_.end(); ++it) {
    if (holds(*it)) found = &*it;
  }
  if (found == nullptr) {
    ++missCount_;
    missBytes_ += size;
    return false;
  }
  if (size > 0) std::memcpy(destination, found->buffer.get() + (offset - found->start), size);
  ++found->hits;
  found->hitBytes += size;
  recent_ = found;
  return true;
}

bool YDB_Cache::Widen(uint64_t& start, uint64_t& end) const {
  const CacheUnit* covering = Recent(start, end, false);
  for (auto it = units_.begin(); covering == nullptr && it != units_.end(); ++it) {
    if (it->start <= start && end <= it->limit) covering = &*it;
  }
  if (covering == nullptr) return false;
  const uint64_t filledEnd = covering->start + covering->filled;
  if (filledEnd <= end && filledEnd != start) {
    start = filledEnd;
    return true;
  }
  return false;
}

int YDB_Cache::Store(const void* data, uint64_t size, uint64_t offset) {
  const auto takes = [&](const CacheUnit& unit) {
    return unit.start <= offset && offset < unit.limit && offset - unit.start <= unit.filled;
  };
  CacheUnit* found = recent_ != nullptr && takes(*recent_) ? recent_ : nullptr;
  for (auto it = units_.begin(); found == nullptr && it != units_.end(); ++it) {
    if (takes(*it)) found = &*it;
  }
  if (found == nullptr) return -2;
  CacheUnit& unit = *found;
  recent_ = found;
  const uint64_t at = offset - unit.start;
  uint64_t take = std::min({size, unit.limit - offset, unit.allocated - at});
  if (at + take > unit.filled) {
    // The memory limit holds here too: other units make room, and what still
    // does not fit is not kept.
    const uint64_t growth = at + take - unit.filled;
    if (!MakeRoom(growth, &unit)) {
      const uint64_t room = memoryLimit_ > bytesHeld_ ? memoryLimit_ - bytesHeld_ : 0;
      take = unit.filled + room - at;
    }
  }
  if (take == 0) return -1;
  std::memcpy(unit.buffer.get() + at, data, take);
  if (at + take > unit.filled) {
    bytesHeld_ += at + take - unit.filled;
    unit.filled = at + take;
  }
  ++unit.stores;
  unit.lastStoreTime = DateTime::Now().Value();
  return 1;
}

int YDB_Cache::OpenSegmentUnit(const void* block, uint64_t size) {
  if (!on_) return -1;
  if (size < kYdbDescriptorSize) return -1;
  YDB_TableDescriptor d;
  std::memcpy(&d, block, sizeof d);
  const uint64_t start = d.segmentOffset;
  const uint64_t firstEnd = start + kWidenedRead;
  for (auto it = units_.begin(); it != units_.end();) {
    auto next = std::next(it);
    if (it->start < firstEnd && start < std::max(it->limit, it->start + it->filled)) Retire(it);
    it = next;
  }
  CacheUnit unit;
  unit.start = start;
  unit.segmentUnit = true;
  unit.evictable = true;
  // The extent is the segment as the descriptor gives it, but never more than
  // the cache may hold: a damaged capacity cannot claim more memory. The
  // buffer is taken once for all of it; only the bytes stored are touched.
  const uint64_t extent = std::min({std::max<uint64_t>(d.capacity, kWidenedRead), memoryLimit_, UINT64_MAX - start});
  if (extent > 0) {
    unit.buffer.reset(new (std::nothrow) uint8_t[extent]);
    if (!unit.buffer) return -1;
  }
  unit.allocated = extent;
  unit.limit = start + extent;
  units_.push_front(std::move(unit));
  return 1;
}

bool YDB_Cache::MakeRoom(uint64_t bytes, const CacheUnit* keep) {
  const auto fits = [&] { return bytesHeld_ <= memoryLimit_ && bytes <= memoryLimit_ - bytesHeld_; };
  // Passes with a hit threshold that starts at 1 and doubles: each pass
  // retires every evictable, unpinned unit hit at most that often.
  uint64_t threshold = 1;
  while (!fits()) {
    bool anyEvictable = false;
    for (auto it = units_.begin(); it != units_.end();) {
      auto next = std::next(it);
      if (&*it != keep && it->evictable && !it->pinned) {
        if (it->hits <= threshold) {
          Retire(it);
        } else {
          anyEvictable = true;
        }
      }
      it = next;
    }
    if (!anyEvictable) break;
    threshold = threshold > (UINT64_MAX / 2) ? UINT64_MAX : threshold * 2;
  }
  return fits();
}

int YDB_Cache::Trim() {
  const size_t before = units_.size();
  MakeRoom(0, nullptr);
  return units_.size() != before ? 1 : 0;
}

size_t YDB_Cache::Invalidate(bool all,
                             const std::function<bool(uint64_t start, const uint8_t* descriptor)>& stillValid) {
  size_t dropped = 0;
  for (auto it = units_.begin(); it != units_.end();) {
    auto next = std::next(it);
    const bool keep = !all && it->segmentUnit && it->filled >= kYdbDescriptorSize && stillValid &&
                      stillValid(it->start, it->buffer.get());
    if (!keep) {
      Retire(it);
      ++dropped;
    }
    it = next;
  }
  return dropped;
}

std::vector<uint64_t> YDB_Cache::Statistics(std::string* folder) const {
  std::vector<uint64_t> s(kStatisticsValues, 0);
  uint64_t stores = retiredStores_, hitBytes = retiredHitBytes_, hits = retiredHits_;
  uint64_t evictableBytes = 0, otherBytes = 0, evictableUnits = 0, otherUnits = 0;
  int64_t writeCounts = 0;
  for (const auto& unit : units_) {
    stores += unit.stores;
    hitBytes += unit.hitBytes;
    hits += unit.hits;
    if (unit.evictable) {
      evictableBytes += unit.filled;
      ++evictableUnits;
    } else {
      otherBytes += unit.filled;
      ++otherUnits;
    }
    if (unit.filled < kWidenedRead) {
      writeCounts -= 1;
    } else {
      uint64_t count;
      std::memcpy(&count, unit.buffer.get() + offsetof(YDB_TableDescriptor, writeCount), 8);
      writeCounts += static_cast<int64_t>(count);
    }
  }
  s[0] = kStatisticsValues;
  s[1] = diskSwitch_;
  s[2] = memorySwitch_;
  s[3] = diskLimit_;
  s[4] = memoryLimit_;
  s[5] = on_;
  s[6] = units_.size();
  s[7] = retiredMissBytes_ + missBytes_;
  s[8] = uint64_t{retiredMisses_} + missCount_;
  s[9] = stores;
  s[10] = hitBytes;
  s[11] = hits;
  s[12] = evictableBytes;
  s[13] = otherBytes;
  s[14] = static_cast<uint64_t>(writeCounts);
  s[15] = evictableUnits;
  s[16] = otherUnits;
  if (folder) *folder = folder_;
  return s;
}

}  // namespace qv
