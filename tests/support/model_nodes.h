// Small builders of model records for tests that fill an EngineData by hand.
// Header-only: the test support library itself does not link the records
// library; the tests that include this do.
#pragma once

#include <cstdint>
#include <memory>

#include "common/records/dynamic_data.h"

namespace qv::test {

// A device or user record (type 0) with its id, name and domain id set.
inline std::unique_ptr<DynamicData> MakeNode(std::uint8_t type, std::uint32_t id, const char* name,
                                             std::int16_t domain) {
  auto node = std::make_unique<DynamicData>(type);
  node->recordId = id;
  node->SetName(name);
  node->basic.domainId = static_cast<std::uint16_t>(domain);
  return node;
}

}  // namespace qv::test
