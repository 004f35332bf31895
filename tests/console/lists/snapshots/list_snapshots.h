// The list scenarios of console_snapshot: how the list view handler's rows
// look when the row model paints them off screen. The appearance test
// samples the same picture.
#pragma once

#include <QPixmap>
#include <cstdint>
#include <vector>

namespace qv::test {

// A row per style bit, colour group and background bit, then 0x0003 and
// 0x0009; the flag words in row order.
std::vector<std::uint16_t> AppearanceFlags();
// The appearance rows in a 360x560 view. When `backgrounds` is given, it
// receives for each row the colour drawn in the middle of its empty second
// column.
QPixmap AppearanceSnapshot(std::vector<std::uint32_t>* backgrounds = nullptr);
// 1,000 devices grouped by domain: bold heads, offline rows on the warning
// background, an obsolete device struck out, a server bold, a device with
// events red and bold.
QPixmap DeviceListSnapshot();
// The dashboard's device summary with events, new devices and details.
QPixmap DashboardTextsSnapshot();
// A checked domain with its inheriting members mixed and one member
// " (No inheritance)".
QPixmap TargetTreeSnapshot();

}  // namespace qv::test
