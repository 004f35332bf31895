// UpgradeDatabase: brings a database written by an earlier version (format
// 3.1 to 3.7, by the settings block's version word) to 3.8 in memory, right
// after the commit files are applied: every step from the database's
// version up runs in one call, in order, and logs one line. The changed
// records and settings block reach the file with the cycle's save; the two
// table steps (3.3 compressed segments, 3.4 the pair table) change the file's
// layout through the writer. A failed pair-table step is fatal (-2100).
//
// Service thread only.
#pragma once

#include <cstdint>

namespace qv {

class ScanningEngine;

// Copies bit 8 of a device flags word into bit 12 and clears bit 8.
uint32_t MoveUpgradeFlag(uint32_t word);

// The number of steps applied (0 to 7).
int32_t UpgradeDatabase(ScanningEngine& engine);

}  // namespace qv
