// YdbSegmentBuffer: memory for whole segments that its owner reuses from one
// read to the next (the loader reads every segment of every table through
// one). It grows to the largest segment read and never shrinks; its bytes
// are never zero-filled, since every read overwrites what it hands out.
//
// The storage comes from new[] of bytes, aligned for every record image the
// format holds (records lie at multiples of 64 from a segment's start).
// Used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace qv {

class YdbSegmentBuffer {
 public:
  const uint8_t* Data() const { return data_.get(); }
  uint8_t* Data() { return data_.get(); }
  uint64_t Size() const { return size_; }
  uint64_t Capacity() const { return capacity_; }

  // Makes room for `size` bytes (keeping none of the old ones when it must
  // grow); false, with the buffer empty, when the memory cannot be had.
  bool Resize(uint64_t size) {
    if (size > capacity_) {
      data_.reset();
      capacity_ = 0;
      size_ = 0;
      if (size > SIZE_MAX) return false;
      data_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
      if (!data_) return false;
      capacity_ = size;
    }
    size_ = size;
    return true;
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  uint64_t capacity_ = 0;
  uint64_t size_ = 0;
};

static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 8, "record images need 8-byte alignment");

}  // namespace qv
