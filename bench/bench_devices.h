// What the device list benchmarks share: a model of `count` devices named
// "pc-NNNNNN" (in a scrambled order) over 100 domains, one in seven a
// server, one in five offline, with an address, a system version and a
// description.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"

namespace qv::bench {

inline void PopulateDevices(EngineData& model, int count) {
  for (int d = 1; d <= 100; ++d) {
    model.AppendDomain(std::make_unique<DomainWorkGroup>("domain" + std::to_string(d), d, nullptr));
  }
  DynamicData::ReserveNodes(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto node = std::make_unique<DynamicData>(static_cast<std::uint8_t>(i % 7 == 0 ? 3 : 1));
    node->recordId = static_cast<std::uint32_t>(1000 + i);
    char name[32];
    std::snprintf(name, sizeof name, "pc-%06d", (i * 7919) % count);
    node->SetName(name);
    node->basic.domainId = static_cast<std::uint16_t>(1 + i % 100);
    node->basic.pingResult = static_cast<std::uint16_t>(i % 5 == 0 ? 0x8000 : 1 + i % 40);
    node->plus.identity.ipv4 = 0x0A000000u + static_cast<std::uint32_t>(i);
    node->plus.identity.osVersion = static_cast<std::uint16_t>(i % 3 == 0 ? 0x6010 : 0xA000);
    node->SetDescription("Rack " + std::to_string(i % 40));
    model.AppendNode(std::move(node));
  }
}

}  // namespace qv::bench
