#include "common/database/ydb_cache.h"

#include <algorithm>
#include <cstring>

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
  units_.erase(it);
}

void YDB_Cache::Clear() {
  while (!units_.empty()) Retire(units_.begin());
}

void YDB_Cache::SetEnabled(bool on) {
  on_ = on;
  if (!on) Clear();
}

bool YDB_Cache::Lookup(void* destination, uint64_t size, uint64_t offset) {
  for (auto& unit : units_) {
    if (unit.start <= offset && offset - unit.start <= unit.filled && size <= unit.filled - (offset - unit.start)) {
      if (size > 0) std::memcpy(destination, unit.buffer.data() + (offset - unit.start), size);
      ++unit.hits;
      unit.hitBytes += size;
      return true;
    }
  }
  ++missCount_;
  missBytes_ += size;
  return false;
}

bool YDB_Cache::Widen(uint64_t& start, uint64_t& end) const {
  for (const auto& unit : units_) {
    if (unit.start <= start && end <= unit.limit) {
      const uint64_t filledEnd = unit.start + unit.filled;
      if (filledEnd <= end && filledEnd != start) {
        start = filledEnd;
        return true;
      }
      return false;
    }
  }
  return false;
}

int YDB_Cache::Store(const void* data, uint64_t size, uint64_t offset) {
  for (auto& unit : units_) {
    if (unit.start <= offset && offset < unit.limit && offset - unit.start <= unit.filled) {
      const uint64_t at = offset - unit.start;
      const uint64_t take = std::min(size, unit.limit - offset);
      if (at + take > unit.filled) {
        try {
          unit.buffer.resize(at + take);
        } catch (const std::bad_alloc&) {
          return -1;
        }
        unit.filled = at + take;
      }
      if (take > 0) std::memcpy(unit.buffer.data() + at, data, take);
      ++unit.stores;
      unit.lastStoreTime = DateTime::Now().Value();
      return 1;
    }
  }
  return -2;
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
  // The extent is the segment as the descriptor gives it; a damaged capacity
  // cannot make the buffer larger than the bytes actually read from the file.
  unit.limit = start + std::max<uint64_t>(d.capacity, kWidenedRead);
  if (unit.limit < start) unit.limit = UINT64_MAX;
  units_.push_front(std::move(unit));
  return 1;
}

uint64_t YDB_Cache::BytesHeld() const {
  uint64_t total = 0;
  for (const auto& unit : units_) total += unit.filled;
  return total;
}

int YDB_Cache::Trim() {
  if (BytesHeld() <= memoryLimit_) return 0;
  bool evicted = false;
  uint64_t threshold = 1;
  while (BytesHeld() > memoryLimit_) {
    bool anyEvictable = false;
    for (auto it = units_.begin(); it != units_.end();) {
      auto next = std::next(it);
      if (it->evictable && !it->pinned) {
        if (it->hits <= threshold) {
          Retire(it);
          evicted = true;
        } else {
          anyEvictable = true;
        }
      }
      it = next;
    }
    if (!anyEvictable) break;
    threshold = threshold > (UINT64_MAX / 2) ? UINT64_MAX : threshold * 2;
  }
  return evicted ? 1 : 0;
}

size_t YDB_Cache::Invalidate(bool all,
                             const std::function<bool(uint64_t start, const uint8_t* descriptor)>& stillValid) {
  size_t dropped = 0;
  for (auto it = units_.begin(); it != units_.end();) {
    auto next = std::next(it);
    const bool keep = !all && it->segmentUnit && it->filled >= kYdbDescriptorSize && stillValid &&
                      stillValid(it->start, it->buffer.data());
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
      std::memcpy(&count, unit.buffer.data() + offsetof(YDB_TableDescriptor, writeCount), 8);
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
