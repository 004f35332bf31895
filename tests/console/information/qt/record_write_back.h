// What the device and user windows' write-back tests share: the change a
// control is expected to make to a record, the starting records every form
// must store back as read, and a byte-by-byte comparison that names the
// bytes that differ.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/time_tag.h"
#include "common/records/dynamic_data.h"
#include "platform/date_time.h"

namespace qv::test {

// What a clicked control is expected to do to the record it was shown.
using RecordChange = std::function<void(DynamicData& record)>;

// One control of a page and the change a click on it makes.
struct ControlChange {
  std::int32_t page;
  const char* control;
  RecordChange expect;
};

inline RecordChange FlipBits(std::uint32_t DynamicDataImage::*word, std::uint32_t bits) {
  return [word, bits](DynamicData& record) { record.*word ^= bits; };
}

// "Enable" of _Task deadline: today's deadline, or none.
inline RecordChange ToggleDeadlineToday() {
  return [](DynamicData& record) {
    if (record.taskDeadline.IsSet()) {
      record.taskDeadline = TimeTag();
    } else {
      record.taskDeadline.Set(DateTime::Today());
    }
  };
}

// A record's defaults, every flag and option word clear, and every one set
// but "deleted"; the caller adds records of its own kind.
inline std::vector<std::pair<std::string, DynamicData>> BitStarts(const DynamicData& defaults) {
  std::vector<std::pair<std::string, DynamicData>> starts;
  starts.emplace_back("the defaults", defaults);
  DynamicData clear = defaults;
  clear.flags = 0;
  clear.optionsA = 0;
  clear.optionsB = 0;
  starts.emplace_back("every bit clear", clear);
  DynamicData set = defaults;
  set.flags = ~kDdDeleted;
  set.optionsA = ~0u;
  set.optionsB = ~0u;
  starts.emplace_back("every bit set", set);
  return starts;
}

inline void ExpectSameRecordBytes(const DynamicDataImage& got, const DynamicDataImage& want) {
  const auto gotBytes = got.ToBytes();
  const auto wantBytes = want.ToBytes();
  for (std::size_t at = 0; at < wantBytes.size(); ++at) {
    EXPECT_EQ(gotBytes[at], wantBytes[at]) << "byte " << at;
  }
}

}  // namespace qv::test
