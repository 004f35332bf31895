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
// The log folder and DatabaseScript are reached once a cycle and held
// (ScanningEngine::LogFolder, ScriptFolder): every file below them is opened
// from the held folder, never by its path again, and no link after it is
// followed.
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

#include "platform/status.h"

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

// Whether a failure is a refusal: something planted where the engine reads
// or writes (a link of another account, a pipe, a file where a folder
// belongs) or a place it may not use.
bool IsRefusal(const Status& status);

// The one wording of a refusal the engine meets: "<action> <name>: <why>"
// ("Cannot write the log file /var/lib/quorvantis/net_events.csv: cannot
// open ...: it is a symbolic link, which is not followed here"), said once a
// cycle for each name, in the engine log whatever its level, or in syslog
// where the engine log cannot take it (engine lines off, or the engine log
// itself refused). `why` is the failure's text (Status::Text). True when it
// was said now, false when it was said before this cycle.
bool SayRefusal(ScanningEngine& engine, std::string_view action, const std::string& name, std::string_view why);

}  // namespace qv
