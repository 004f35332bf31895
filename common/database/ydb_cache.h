// YDB_Cache: the block cache of a database engine. It keeps parts of the
// database file in memory, one unit per segment: a read of a block that
// begins with a table descriptor opens a unit for that segment, and later
// reads inside the segment are served from, or appended to, that unit's
// contiguous buffer. Small reads are widened to 2048 bytes so neighbouring
// records come in with one file access. A disk limit and a folder are kept
// and reported; data is held in memory only.
//
// A unit's buffer is allocated once, when the unit opens, for the whole
// extent it may cover (its segment, but never more than the memory limit);
// stores fill it from the start and never reallocate it. The memory limit
// holds at every store: a store that would pass it first retires other
// units, least hit first (as Trim does), and keeps only what still fits.
//
// Units of older segments survive a re-mount; Invalidate drops every unit or
// only those whose segment descriptor changed in the file (the engine
// compares it whole), so that records rewritten in place and descriptors
// changed in any field are read again.
//
// Not thread-safe: the owning engine's thread alone uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct CacheUnit {
  double lastStoreTime = 0;
  double lastMissTime = 0;
  uint64_t start = 0;
  uint64_t limit = 0;
  uint64_t filled = 0;
  uint64_t missBytes = 0;
  uint64_t hitBytes = 0;
  uint32_t hits = 0;
  uint32_t misses = 0;
  uint32_t stores = 0;
  bool segmentUnit = false;
  bool evictable = true;
  bool pinned = false;
  // `allocated` bytes from `start`, of which the first `filled` hold data.
  std::unique_ptr<uint8_t[]> buffer;
  uint64_t allocated = 0;
};

class YDB_Cache {
 public:
  static constexpr uint64_t kWidenedRead = 2048;
  static constexpr size_t kStatisticsValues = 17;

  YDB_Cache(uint64_t memoryMb, uint64_t diskMb, std::string folder);
  ~YDB_Cache();
  YDB_Cache(const YDB_Cache&) = delete;
  YDB_Cache& operator=(const YDB_Cache&) = delete;

  // Retires and frees every unit; the retired totals stay.
  void Clear();
  // Switching the cache off clears it.
  void SetEnabled(bool on);
  bool Enabled() const { return on_; }
  // Sets both limits (MB) and the switches that follow from them.
  void SetLimits(uint64_t memoryMb, uint64_t diskMb, const std::string& folder);

  // Copies `size` bytes at `offset` from the unit that holds them all; true
  // when served. A miss is counted in the cache's own miss fields.
  bool Lookup(void* destination, uint64_t size, uint64_t offset);
  // Moves the start of a read that falls inside a unit whose filled end lies
  // at or before the read's end to that filled end, so that the bytes read
  // join the buffer without a gap. True when the start moved.
  bool Widen(uint64_t& start, uint64_t& end) const;
  // Copies a block read from the file into the unit that covers its start
  // (clipped to the unit's limit, and to what the memory limit leaves after
  // retiring other units): 1 stored (perhaps in part), -1 nothing could be
  // stored, -2 no unit covers it.
  int Store(const void* data, uint64_t size, uint64_t offset);
  // Replaces every unit that overlaps the first 2048 bytes of the segment
  // whose descriptor `block` (at least 256 bytes) is by a new, empty segment
  // unit: -1 when the cache is off (or the unit's buffer cannot be had), else 1.
  int OpenSegmentUnit(const void* block, uint64_t size);
  // Evicts units, least hit first, until the bytes held fit the memory limit;
  // 1 when something was evicted, else 0.
  int Trim();

  // Drops every unit (all), or each unit for which `stillValid` (given the
  // unit's start and its cached 256-byte descriptor) answers false; a unit
  // that holds no whole descriptor is always dropped. Answers the number of
  // units dropped.
  size_t Invalidate(bool all, const std::function<bool(uint64_t start, const uint8_t* descriptor)>& stillValid = {});

  // The 17-value statistics block (see docs/database_format.md) and the
  // cache folder text.
  std::vector<uint64_t> Statistics(std::string* folder) const;

  uint64_t BytesHeld() const { return bytesHeld_; }
  size_t UnitCount() const { return units_.size(); }
  const std::list<CacheUnit>& Units() const { return units_; }

 private:
  void Retire(std::list<CacheUnit>::iterator it);
  // Retires evictable, unpinned units other than `keep`, least hit first,
  // until `bytes` more fit the memory limit or none is left; true when they fit.
  bool MakeRoom(uint64_t bytes, const CacheUnit* keep);

  // The unit that served or took the last block: reads of neighbouring
  // records ask it first instead of walking every unit. Null when retired.
  CacheUnit* Recent(uint64_t start, uint64_t end, bool withinFilled) const;

  std::list<CacheUnit> units_;  // newest first
  uint64_t bytesHeld_ = 0;      // the units' filled bytes
  mutable CacheUnit* recent_ = nullptr;
  uint64_t memoryLimit_ = 0;
  uint64_t diskLimit_ = 0;
  uint64_t missBytes_ = 0;
  uint32_t missCount_ = 0;
  bool diskSwitch_ = false;
  bool on_ = true;
  bool memorySwitch_ = false;
  std::string folder_;
  uint64_t retiredMissBytes_ = 0;
  uint64_t retiredHitBytes_ = 0;
  uint32_t retiredHits_ = 0;
  uint32_t retiredMisses_ = 0;
  uint32_t retiredStores_ = 0;
};

}  // namespace qv
