// How many records a chain of the model holds (monitors, responses, domains),
// for the counts that several qvdiag commands print.
#pragma once

namespace qvdiag {

template <typename Record>
int CountChain(const Record* first) {
  int count = 0;
  for (const Record* item = first; item != nullptr; item = item->Next()) ++count;
  return count;
}

}  // namespace qvdiag
