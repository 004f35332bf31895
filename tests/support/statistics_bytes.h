// A kind-0 statistics file ("Test", 32-bit values) for tests and snapshots:
// "Time" and `columns` value columns, `rows` rows a day apart from `start`,
// row r of column c holding r * 10 + c.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/presentation/statistics_file.h"
#include "platform/date_time.h"

namespace qv::test {

inline std::string StatisticsBytes(int columns, DateTime start, int rows = 5) {
  std::vector<std::string> names{"Time"};
  for (int c = 1; c <= columns; ++c) names.push_back("Value " + std::to_string(c));
  std::string bytes = EncodeStatisticsHeader("Test", names, kStatisticsValue32, 0);
  const auto put = [&bytes](uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
  };
  for (int r = 0; r < rows; ++r) {
    put(TimeTag::Pack(DateTime(start.Value() + r)));
    for (int c = 1; c <= columns; ++c) put(static_cast<uint32_t>(r * 10 + c));
  }
  return bytes;
}

}  // namespace qv::test
