// The records the scan makes without a worker's device image: users that a
// device reported logged on (CreateUserFromScan), the list of devices each
// user was seen on (AddUserUsage), and the offline events of devices that
// did not answer (FindOfflineEvents).
//
// A user's usage list is a chain of 64-byte blocks: the head block is the
// user record's bytes 72-135 (the 8-byte locator of the next older block and
// 14 device ids), older full blocks are records of the "Meta" table, newest
// first. The walk down the chain stops at a locator seen before and after
// as many blocks as the user's usage count can fill, so a damaged chain
// cannot hold the engine.
//
// Service thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

class DynamicData;
class ScanningEngine;

inline constexpr int kUsageIdsPerBlock = 14;

// One usage block: the locator of the next older block and 14 ids.
struct UsageBlock {
  uint64_t older;
  std::array<uint32_t, kUsageIdsPerBlock> ids;
};
static_assert(sizeof(UsageBlock) == 64);

// The new user's id; 0 when the trimmed name is empty.
uint32_t CreateUserFromScan(ScanningEngine& engine, const std::string& domainName, const std::string& userName);

// 1 added, 0 already listed. A failed insert of a full head block is the
// fatal line (-2043).
int AddUserUsage(ScanningEngine& engine, DynamicData& user, uint32_t deviceId);

// The events raised; `eventCount` (when given) grows by each.
int FindOfflineEvents(ScanningEngine& engine, uint32_t* eventCount = nullptr);

}  // namespace qv
