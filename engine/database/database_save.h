// SaveDatabase: the end of a scan cycle's writing. It appends the cycle's
// scan history record (chained back to the previous one), then writes every
// mapping block, security login, monitor, response, pairing block, domain,
// device and user of the model, and last the settings block into the
// header block. A record without a locator is appended (the writer stores
// the new locator into its first 8 bytes); one with a locator is rewritten
// in place. The cycle closes the database right after.
//
// Crash behaviour: the writer publishes what was appended before any
// in-place rewrite and writes descriptors before the header, so a save
// stopped at any point leaves a database that mounts, every record whole.
// A failed write is a fatal engine log line (codes -2010 to -2023, the
// header's own code), which ends the process without closing the database.
//
// Service thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class ScanningEngine;

// What one save did (qvdiag and the tests read it).
struct SaveSummary {
  uint64_t appended = 0;
  uint64_t rewritten = 0;
  int64_t historyLocator = 0;  // the scan history record's, or the insert's failure
};

// Answers 1; a write failure does not return (EngineFatalStop).
int32_t SaveDatabase(ScanningEngine& engine, SaveSummary* summary = nullptr);

// The scan history record of a cycle: words 0-12 and one entry per notice.
std::vector<uint8_t> BuildScanHistoryRecord(uint32_t timeTag, uint32_t previousWords, uint64_t previousLocator,
                                            uint32_t usersLoggedOn, uint32_t devicesOnline, uint16_t duration,
                                            const std::vector<std::pair<std::string, std::string>>& notices);

}  // namespace qv
