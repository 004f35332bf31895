// The actions of the network search window on a result row, free of
// widgets: the "Action" items of each kind, the file paths and addresses a
// file, share or codec action opens, and the WMI method calls of the process
// and service actions with their confirmations and parameter lists.
//
// Texts that come from a scanned machine (device names, paths, process ids,
// service names) build addresses and object paths here, so each is checked
// first: the device must be a host name or address, a process id digits
// only, a service name has "\" and `"` escaped, and the parts of a path
// percent-encoded in an address. A text that fails answers a status text and
// nothing runs.
//
// Plain functions over values; safe from any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/tools/network_search_query.h"

namespace qv {

class BatchQuery;
struct Variant;

// One item of the "Action" menu; tag 0 is a separator.
struct SearchActionItem {
  int tag = 0;
  std::string caption;
};
// The visible items of a kind, in menu order.
std::vector<SearchActionItem> SearchActionItems(SearchKind kind);

// The row an action would act on, as the result list holds it.
struct SearchActionRow {
  bool resultRow = false;  // a child of a device row, not a message row
  const std::vector<std::string>* cells = nullptr;  // its column texts
  int icon = 0;  // its icon: 11 a folder of the file kind
};
// Whether item `tag` of `kind` may act on `row`: only on a result row and
// while no job runs; a folder (a file row without a size) is opened or
// explored (folder icon), never copied or deleted; a service is paused when running,
// resumed when paused, started when stopped and stopped unless stopped.
bool SearchActionEnabled(SearchKind kind, int tag, const SearchActionRow& row, bool jobRunning);

// A drive path "c:\rest" on `device` becomes "\\device\c$\rest" (answer 1);
// a path beginning with "\\" stays (answer 0); anything else, or a device
// that is no host name or address, is refused (answer -1, path unchanged).
int ToAdminSharePath(std::string& path, std::string_view device);
// The path cut after its last "\" (the folder, with its "\").
std::string FolderOfPath(std::string_view path);
// The text of a shell result code.
std::string ShellResultText(int result, std::string_view file);
// A file the console must not start for a scanned machine: its extension is
// one of exe, com, bat, cmd, msi, scr, ps1, vbs, js, wsf, lnk (any case).
bool IsExecutableName(std::string_view path);
// What "Open file" must open as its folder instead: an executable name, or
// a regular file reached on this machine whose mode (`mode`, looked at on the
// file as it was opened, when mapped) has an execute bit.
bool OpensAsFolder(std::string_view path, std::optional<mode_t> mode);
// "smb://server/share/rest" for "\\server\share\rest", every part
// percent-encoded; nullopt when the server is no host name or address or the
// path no network path.
std::optional<std::string> SmbAddressOfPath(std::string_view path);

// A WMI method call on one device: the arguments the batch engine takes.
struct SearchMethodCall {
  std::string method;
  std::string className;
  std::string objectPath;
  std::string parameterName;  // empty: no in-parameter (count 4)
  std::variant<std::monostate, std::string, int32_t> parameterValue;

  int Count() const { return parameterName.empty() ? 4 : 6; }
  // The six (or four) arguments, texts as UTF-16 (the caller owns them and
  // frees them with VariantClear, or hands them to a job that does).
  std::vector<Variant> Arguments() const;
};

// What an action builds: a call, or a status text saying why it stops.
struct SearchActionCall {
  std::optional<SearchMethodCall> call;
  std::string refusal;
};

// "\\" + device + "\root\cimv2:" + class (+ key); the key's text checked.
SearchActionCall ProcessMethodCall(int tag, std::string_view device, std::string_view processId,
                                   const std::string& parameter);
SearchActionCall ServiceMethodCall(int tag, std::string_view device, std::string_view name,
                                   const std::string& parameter);

// Panel 3's text once an action's method job ended: "Completed: " and the
// method's answer when it ran and answered 0; "Failed: " and its answer, or
// why the call failed, otherwise (a refusal never reads as done).
std::string ActionCompletionText(const BatchQuery& job);

// The confirmation text of a process or service action that asks one;
// empty when the action asks none (it opens the parameter dialog).
std::string ActionConfirmation(SearchKind kind, int tag, std::string_view name, std::string_view device,
                               std::string_view processId = {});

// The parameter dialog's modes: 1 copy a file, 2 create a process, 3 set a
// priority, 5 change a startup type.
struct SelectDataChoice {
  std::string text;
  int32_t value = 0;
};
struct SelectDataSetup {
  std::string caption;
  std::string note;
  std::vector<SelectDataChoice> choices;  // the list; empty: hidden
  int selected = -1;
  bool showSource = false;  // "Source", read-only
  bool showTarget = false;  // "Target" and "Browse"
  std::string targetLabel = "Target";
  int width = 464;
  int height = 178;
};
SelectDataSetup SelectDataMode(int mode);

}  // namespace qv
