// Stored history for tests: a device's state heads (its record's first
// part) and identity heads (its second part) written into a real database
// file (as made by qvdiag ydb-create) the way the engine's save leaves them:
// each head names the one before it, the record names the newest of each
// chain and counts them. The shapes a damaged file may have are asked for
// in the StoredHistory: a chain whose oldest head links back into it, one
// whose oldest head names a record that does not read, a count that differs
// from the heads written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/records/dynamic_data.h"
#include "platform/status.h"

namespace qv::test {

struct StoredHistory {
  // Oldest first. A state head gets the device's id as its owner.
  std::vector<DynamicDataBasic> states;
  std::vector<DynamicDataPlus> identities;
  // The record's own parts (their chain locators set here; an owner, domain
  // or type of 0 keeps the record's); none: the record keeps its own.
  std::optional<DynamicDataBasic> liveState;
  std::optional<DynamicDataPlus> liveIdentity;
  // The oldest head links to head number n of its chain (oldest first).
  std::optional<std::size_t> stateLoopTo;
  std::optional<std::size_t> identityLoopTo;
  // The oldest state head links to a locator past the end of the file.
  bool stateDangles = false;
  // The record's tracking count (offset 820); none: the heads written.
  std::optional<uint32_t> count;
};

// A state head of a computer in the default domain from `start` to `end`.
inline DynamicDataBasic StateHead(TimeTag start, TimeTag end, uint16_t ping, uint32_t user = 0) {
  DynamicDataBasic head;
  head.created = start;
  head.recorded = end;
  head.deviceType = 1;
  head.domainId = 0xFFFF;
  head.pingResult = ping;
  head.loggedOnUserId = user;
  return head;
}

// An identity head from `start` with an address and a memory size.
inline DynamicDataPlus IdentityHead(TimeTag start, uint32_t ipv4, uint32_t memoryMb = 4096) {
  DynamicDataPlus head;
  head.identity.recorded = start;
  head.identity.ipv4 = ipv4;
  head.identity.memoryMb = memoryMb;
  return head;
}

// A locator in the history table that no record answers.
uint64_t UnreadableLocator(uint64_t near);

Status StoreDeviceHistory(const std::string& database, const std::string& device, const StoredHistory& history);

// A device head naming `user` on device `device` from `start` to `end`.
inline DynamicDataBasic UserHead(uint32_t device, TimeTag start, TimeTag end, uint32_t user) {
  DynamicDataBasic head = StateHead(start, end, 0x1004, user);
  head.recordId = device;
  return head;
}

// A user's log-on history as the engine's save leaves it: the heads (oldest
// first) written into the history table, each naming the one before it
// through its user link (bytes 8-15 of a head), the user's record linked to
// the newest (its bytes 16-23) and counting them, and `devices` written as
// the user's usage list (one block in its bytes 72-135; at most 14).
Status StoreUserHistory(const std::string& database, const std::string& user, std::vector<DynamicDataBasic> heads,
                        const std::vector<uint32_t>& devices);

}  // namespace qv::test
