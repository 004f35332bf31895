// Monitor files (".ymf"): one monitor as text, to move it between databases,
// and the built-in monitor templates that ship as such files. The format is
// KeyValueFile's (key_value_file.h) under the title "Quorvantis Monitor
// File"; docs/monitor_files.md lists the keys in order and the bracket lists
// that carry ports and range exceptions.
//
// Reading adds the monitor as a new record of the host's model, the way the
// monitor editor saves one: a fresh id from the model's counter (taken even
// when the file then fails to parse), linked at the head of the chain,
// committed as "Monitor" through the host's commit front, the host told that
// the monitor list changed. The file's option word is taken without the
// deleted bit and the conversion marks (28, 29): those describe a record of
// the exporting database, not the new one.
//
// What cannot be kept is refused with its reason before an id is taken: a
// file that is not a regular file or is larger than kKeyValueFileSizeLimit,
// and a "Type" that no monitor kind has (the model and the engine drop such
// a record, so it would be reported imported and then vanish). A number
// outside what its field holds (a severity of 251, a port of 70000) is taken
// as the nearest bound and listed in `clamped` and in a message.
//
// User-interface thread only, like the model. No file stays open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/editors/key_value_file.h"

namespace qv {

class EngineData;
class MonitorEditorHost;
class MonitorObject;

inline constexpr std::string_view kMonitorFileTitle = "Quorvantis Monitor File";
inline constexpr std::string_view kMonitorFileFilter = "Quorvantis Monitor File|*.ymf|All file types|*.*";
inline constexpr std::string_view kMonitorFileExtension = "ymf";

// Results of ReadMonitorFile.
inline constexpr int kMonitorFileAdded = 1;
inline constexpr int kMonitorFileParseError = 0;
inline constexpr int kMonitorFileTooNew = -1;
inline constexpr int kMonitorFileNotMonitorFile = -2;
inline constexpr int kMonitorFileDenied = -3;     // changes are denied: nothing read, no id used
inline constexpr int kMonitorFileNoMoreIds = -4;  // the 16-bit id range is used up
inline constexpr int kMonitorFileUnreadable = -5;  // not a regular file, too large, a read error
inline constexpr int kMonitorFileUnknownKind = -6;  // a "Type" no monitor kind has
inline constexpr int kMonitorFileMissing = -99;

// The built-in templates, in installing order; each ships as "<name>.ymf".
inline constexpr std::array<std::string_view, 10> kMonitorTemplateNames = {
    "Detect non-default shares", "IIS service monitor", "Microsoft SQL Port", "MSSQL Service Monitorr", "MySQL",
    "Ping", "User account abuse", "Warn upon high disk usage", "Web, Secure (HTTPS)", "Web (HTTP)"};

struct MonitorFileRead {
  int result = kMonitorFileMissing;
  std::int16_t id = 0;     // the id used (also by a parse error); 0 none
  std::string name;        // the name stored
  std::string message;     // the message shown, or that silence kept back
  int commitResult = 0;    // the commit front's answer for "Monitor"
  std::vector<ClampedValue> clamped;  // the numbers taken as the nearest bound
};

// Appends the file's lines for the monitor to `lines`.
void WriteMonitorFile(std::vector<std::string>& lines, const MonitorObject& monitor);

// Reads one monitor file into a new monitor of the host's model. Messages go
// to the host's message service unless `silent`.
MonitorFileRead ReadMonitorFile(MonitorEditorHost& host, const std::string& path, bool asTemplate, bool silent);

// A bracket list ("[80][443]") into at most `maximum` elements, each the low
// 8 or 16 bits of its number; answers the number stored. With `clamped`,
// an element outside the element's range is taken as the nearest bound
// instead and noted under `key`.
int ParseBracketList(std::string_view text, int maximum, std::uint8_t* bytes,
                     std::vector<ClampedValue>* clamped = nullptr, std::string_view key = {});
int ParseBracketList(std::string_view text, int maximum, std::uint16_t* words,
                     std::vector<ClampedValue>* clamped = nullptr, std::string_view key = {});

// Installs every built-in template whose name the model does not hold (a
// deleted one does not count) from `folder` (with or without a trailing
// separator), silently; answers the number added. A missing or bad file adds
// nothing.
int InstallMonitorTemplates(MonitorEditorHost& host, const std::string& folder);
// The same for a model without an editor: commits go to the model's commit
// file, no message is shown. The caller refreshes its monitor lists.
int InstallMonitorTemplates(EngineData& model, const std::string& folder);

}  // namespace qv
