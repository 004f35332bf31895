#include "common/base/id_list.h"

namespace qv {

int EditIdList(std::int16_t* list, int capacity, std::int16_t id, bool remove, int* position) {
  if (position != nullptr) *position = -1;
  // Adding 0 would write a terminator over a terminator and report success.
  if (id == 0 || list == nullptr || capacity <= 0) return kIdListNothingDone;
  int index = 0;
  for (; index < capacity && list[index] != 0; ++index) {
    if (list[index] != id) continue;
    if (position != nullptr) *position = index;
    if (!remove) return kIdListAlreadyPresent;
    for (int later = index; later + 1 < capacity; ++later) list[later] = list[later + 1];
    list[capacity - 1] = 0;
    return kIdListRemoved;
  }
  if (remove || index == capacity) return kIdListNothingDone;
  list[index] = id;
  if (position != nullptr) *position = index;
  return kIdListAdded;
}

int IdListCount(const std::int16_t* list, int capacity) {
  int count = 0;
  while (count < capacity && list[count] != 0) ++count;
  return count;
}

bool IdListContains(const std::int16_t* list, int capacity, std::int16_t id) {
  if (id == 0) return false;
  for (int i = 0; i < capacity; ++i) {
    if (list[i] == id) return true;
  }
  return false;
}

}  // namespace qv
