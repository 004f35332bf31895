// Response files (".yrf"): one response as text, to move it between
// databases. The format is KeyValueFile's (key_value_file.h) under the title
// "Quorvantis Response File"; docs/monitor_files.md lists the keys in order.
// The file carries a response's settings, not its targets, login, id or
// maximum parameter length.
//
// Reading adds the response as a new record of the host's model: a fresh id
// from the model's response-id counter, linked at the head of the chain and
// committed as "Response" through the host's commit front. The file's option
// word is taken without the deleted bit: a deleted record would be invisible
// yet use an id and count as a success.
//
// As for monitor files, what cannot be kept is refused with its reason
// before an id is taken (a file that is not a regular file or is too large,
// a "Type" no response kind has), and a number outside what its field holds
// or the editor offers (a threshold of 65535, a mail port of 70000) is taken
// as the nearest bound and listed in `clamped` and in a message.
//
// User-interface thread only, like the model. No file stays open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/editors/key_value_file.h"

namespace qv {

class MonitorEditorHost;
class ResponseObject;

inline constexpr std::string_view kResponseFileTitle = "Quorvantis Response File";
inline constexpr std::string_view kResponseFileFilter = "Quorvantis Response File|*.yrf|All file types|*.*";
inline constexpr std::string_view kResponseFileExtension = "yrf";

// Results of ReadResponseFile.
inline constexpr int kResponseFileAdded = 1;
inline constexpr int kResponseFileTooNew = -1;
inline constexpr int kResponseFileNotResponseFile = -2;
inline constexpr int kResponseFileDenied = -3;     // changes are denied: nothing read, no id used
inline constexpr int kResponseFileNoMoreIds = -4;  // the 16-bit id range is used up
inline constexpr int kResponseFileUnreadable = -5;  // not a regular file, too large, a read error
inline constexpr int kResponseFileUnknownKind = -6;  // a "Type" no response kind has
inline constexpr int kResponseFileMissing = -99;

struct ResponseFileRead {
  int result = kResponseFileMissing;
  std::int16_t id = 0;
  std::string name;
  std::string message;  // the message shown ("" none)
  int commitResult = 0;
  std::vector<ClampedValue> clamped;  // the numbers taken as the nearest bound
};

// Appends the file's lines for the response to `lines`; answers 1.
int WriteResponseFile(std::vector<std::string>& lines, const ResponseObject& response);

// Reads the lines of a response file into a new response of the host's
// model, showing the messages through the host.
ResponseFileRead ReadResponseFile(MonitorEditorHost& host, const KeyValueFile& file);
// The same from a file: kResponseFileMissing when there is none,
// kResponseFileUnreadable (with its message) when it cannot be read.
ResponseFileRead ReadResponseFile(MonitorEditorHost& host, const std::string& path);

// The next id after `highest`, or 0 when the 16-bit signed range is used up.
std::int16_t NextResponseId(std::uint16_t highest);

}  // namespace qv
