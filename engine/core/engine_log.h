// WriteEngineLog: the engine's one log writer.
//
// A line has a level (0 fatal to 9 most detailed), a code (0 plain, positive
// a notable event, negative fatal), an optional device and an event-line
// flag. Engine lines go to "<DatabaseLog><base>.log", event lines to
// "<DatabaseLog><base>_events.csv" and, for a device that logs on its own,
// to "Events.csv" in its folder below DatabaseScript. A line is written when
// its level is at most the settings block's log level (two more levels in an
// initial scan), when it is level 1 with code 1, or when its code is 20 or
// more. Each line is one write at the end of its file (created 0660), so
// readers see it at once; the lines reach the disk together at the end of
// each stage or batch of lines, at a fatal stop and at the end of the
// engine (engine_log_files.h).
//
// Positive codes are kept in the engine's notice list (code 30 only with
// option bit 13; with bit 12 a code-30 engine line also makes a notification
// event). A negative code, once the crash check has passed, writes the
// status (-1, code) and the text, after flushing the log, and throws
// EngineFatalStop. A file that
// cannot be opened is skipped; the first such failure of a cycle goes to
// syslog with its path and error.
//
// Called on the service thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class DynamicData;
class ScanningEngine;

// 1 written (or filtered); 0 empty text; -4 the device's folder has no
// name; -3 the device's folder could not be created; -1 the writer failed
// ("Log bug!" is then the status text). A fatal line does not return.
int WriteEngineLog(ScanningEngine& engine, int level, int32_t code, const DynamicData* device, bool eventLine,
                   std::string_view text);

// The folder of the engine log and the event log: DatabaseLog, or the data
// folder when it is empty.
std::string EngineLogFolder(ScanningEngine& engine);

// The device's own event-log folder: EngineData::NodeFolder below
// DatabaseScript; empty when the template gives no folder.
std::string DeviceLogFolder(ScanningEngine& engine, const DynamicData& device);

}  // namespace qv
