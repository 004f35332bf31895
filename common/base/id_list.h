// Id lists of the stored records: fixed arrays of signed 16-bit monitor or
// response ids, the used ids first in the order they were added, the rest 0.
// The device and user record (64 monitors, 32 responses) and the domain
// record (16 of each) keep their assignments this way, and so does the model.
//
// 0 is never an id. An id appears at most once. The functions work on the
// caller's array in place and are safe wherever the array itself is.
#pragma once

#include <cstdint>

namespace qv {

// The results of EditIdList.
inline constexpr int kIdListAdded = 2;
inline constexpr int kIdListRemoved = 1;
inline constexpr int kIdListAlreadyPresent = -1;
inline constexpr int kIdListNothingDone = 0;

// Adds `id` (remove false) at the first free place, or removes it (remove
// true) and closes the gap, keeping the order of the others.
// Answers 2 added, 1 removed, -1 already present (add), 0 nothing done: the id
// is absent on remove, the list is full on add, or the id is 0.
// When `position` is given it receives the index at which the id was found or
// placed, or -1 when the answer is 0.
int EditIdList(std::int16_t* list, int capacity, std::int16_t id, bool remove, int* position = nullptr);

// The number of used ids: the entries before the first 0 (at most capacity).
int IdListCount(const std::int16_t* list, int capacity);

// Whether the non-zero `id` stands anywhere in the list's capacity entries.
bool IdListContains(const std::int16_t* list, int capacity, std::int16_t id);

}  // namespace qv
