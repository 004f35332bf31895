// Checks that a three-way comparison is a strict weak ordering over a set of
// items: irreflexive, antisymmetric, and transitive in both "less" and
// "equivalent". Answers the first broken rule as a text, empty when none.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qv::test {

inline std::string StrictWeakOrderingFault(std::size_t count, const std::function<int(std::size_t, std::size_t)>& compare) {
  const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (std::size_t i = 0; i < count; ++i) {
    if (compare(i, i) != 0) return "not irreflexive at " + std::to_string(i);
    for (std::size_t j = 0; j < count; ++j) {
      if (sign(compare(i, j)) != -sign(compare(j, i))) {
        return "not antisymmetric at " + std::to_string(i) + "," + std::to_string(j);
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      const int ij = sign(compare(i, j));
      for (std::size_t k = 0; k < count; ++k) {
        const int jk = sign(compare(j, k));
        const int ik = sign(compare(i, k));
        if (ij < 0 && jk < 0 && ik >= 0) {
          return "less not transitive at " + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k);
        }
        if (ij == 0 && jk == 0 && ik != 0) {
          return "equivalence not transitive at " + std::to_string(i) + "," + std::to_string(j) + "," +
                 std::to_string(k);
        }
      }
    }
  }
  return {};
}

}  // namespace qv::test
