// CountedArray: the model's counted arrays (node selections, login uses, the
// merge list). Callers see the shape the rest of the system knows: a 32-bit
// count followed by that many elements in one block (Image()). Inside, the
// block grows geometrically, so appending n elements costs O(n) in all
// instead of one new block and a copy per element.
//
// Elements must be trivially copyable (ids and non-owning pointers). A plain
// value; one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <type_traits>
#include <utility>

namespace qv {

template <typename T>
class CountedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  // Offset of the first element behind the 32-bit count.
  static constexpr std::size_t kElementOffset = std::max(sizeof(std::uint32_t), alignof(T));

  CountedArray() = default;
  CountedArray(const CountedArray& other) { *this = other; }
  CountedArray& operator=(const CountedArray& other) {
    if (this != &other) {
      Clear();
      Reserve(other.Count());
      for (std::uint32_t i = 0; i < other.Count(); ++i) Append(other[i]);
    }
    return *this;
  }
  CountedArray(CountedArray&& other) noexcept
      : block_(std::move(other.block_)), capacity_(std::exchange(other.capacity_, 0)) {
    other.block_.clear();
  }
  CountedArray& operator=(CountedArray&& other) noexcept {
    block_ = std::move(other.block_);
    capacity_ = std::exchange(other.capacity_, 0);
    other.block_.clear();
    return *this;
  }

  std::uint32_t Count() const { return block_.empty() ? 0 : CountWord(); }
  bool Empty() const { return Count() == 0; }
  T operator[](std::uint32_t index) const {
    T value;
    std::memcpy(&value, Elements() + index * sizeof(T), sizeof(T));
    return value;
  }
  T* Data() { return block_.empty() ? nullptr : reinterpret_cast<T*>(block_.data() + kElementOffset); }
  const T* Data() const {
    return block_.empty() ? nullptr : reinterpret_cast<const T*>(block_.data() + kElementOffset);
  }
  const T* begin() const { return Data(); }
  const T* end() const { return Data() + Count(); }

  void Append(const T& value) {
    if (Count() == capacity_) Reserve(capacity_ == 0 ? 8 : capacity_ * 2);
    std::memcpy(Elements() + Count() * sizeof(T), &value, sizeof(T));
    SetCountWord(Count() + 1);
  }
  void Reserve(std::uint32_t capacity) {
    if (capacity <= capacity_) return;
    // A vector keeps the count word and the elements in one block; resize
    // keeps what is there and zero-fills the rest.
    block_.resize(kElementOffset + static_cast<std::size_t>(capacity) * sizeof(T));
    capacity_ = capacity;
  }
  void Clear() {
    if (!block_.empty()) SetCountWord(0);
  }
  // The count word followed by the elements; null while nothing was ever
  // appended (the "absent" array).
  const std::uint8_t* Image() const { return block_.empty() ? nullptr : block_.data(); }

 private:
  std::uint32_t CountWord() const {
    std::uint32_t count;
    std::memcpy(&count, block_.data(), sizeof(count));
    return count;
  }
  void SetCountWord(std::uint32_t count) { std::memcpy(block_.data(), &count, sizeof(count)); }
  std::uint8_t* Elements() { return block_.data() + kElementOffset; }
  const std::uint8_t* Elements() const { return block_.data() + kElementOffset; }

  std::vector<std::uint8_t> block_;
  std::uint32_t capacity_ = 0;
};

}  // namespace qv
