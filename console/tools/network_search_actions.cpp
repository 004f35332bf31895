// The network search's actions: menu items, paths, addresses and method
// calls, each text from a scanned machine checked before it is used.
#include "console/tools/network_search_actions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "common/base/fixed_text.h"
#include "common/base/system_paths.h"
#include "common/base/text_tools.h"
#include "common/connectors/interface_boundary.h"
#include "common/connectors/method_job_outcome.h"
#include "console/framework/host_text.h"

namespace qv {

namespace {

constexpr const char* kProduct = "Quorvantis Server Monitoring";
constexpr int kFolderIcon = 11;

std::string RefusedDevice(std::string_view device) {
  return "Error: not a host name or address: " + std::string(device);
}

// An empty call, or the refusal of a device that is no host name or address.
SearchActionCall CallOn(std::string_view device) {
  SearchActionCall result;
  if (!IsHostNameOrAddress(device)) result.refusal = RefusedDevice(device);
  return result;
}

std::string CimPath(std::string_view device, std::string_view className) {
  return "\\\\" + std::string(device) + "\\root\\cimv2:" + std::string(className);
}

bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

void AppendPercentEncoded(std::string& out, std::string_view part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '$') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
}

}  // namespace

std::vector<SearchActionItem> SearchActionItems(SearchKind kind) {
  switch (kind) {
    case SearchKind::kFile:
      return {{1, "Open file"}, {0, "-"}, {2, "Copy file"}, {3, "Delete file"}, {4, "Explore"}};
    case SearchKind::kShare:
    case SearchKind::kCodec:
      return {{1, "Explore"}};
    case SearchKind::kProcess:
      return {{1, "Set Priority"}, {0, "-"}, {3, "Terminate process"}, {0, "-"}, {4, "Create process"}};
    case SearchKind::kService:
      return {{1, "Change startup"}, {0, "-"},         {2, "Pause service"}, {3, "Resume service"},
              {0, "-"},              {4, "Start service"}, {5, "Stop service"}, {0, "-"},
              {7, "Uninstall service"}};
    case SearchKind::kNone: break;
  }
  return {};
}

bool SearchActionEnabled(SearchKind kind, int tag, const SearchActionRow& row, bool jobRunning) {
  if (jobRunning || !row.resultRow || row.cells == nullptr || row.cells->empty()) return false;
  const std::vector<std::string>& captions = SearchColumnsOf(kind).captions;
  auto cell = [&](std::string_view caption) -> std::string {
    const auto at = std::find(captions.begin(), captions.end(), caption);
    const auto i = static_cast<std::size_t>(at - captions.begin());
    return i < row.cells->size() ? (*row.cells)[i] : std::string();
  };
  if (kind == SearchKind::kFile && (tag == 2 || tag == 3)) return row.icon != kFolderIcon;
  if (kind != SearchKind::kService) return true;
  const std::string state = cell("State");
  switch (tag) {
    case 2: return state == "Running";
    case 3: return state == "Paused";
    case 4: return state == "Stopped";
    case 5: return state != "Stopped";
    default: return true;
  }
}

int ToAdminSharePath(std::string& path, std::string_view device) {
  if (path.size() >= 2 && path.substr(0, 2) == "\\\\") return 0;
  if (path.size() < 2 || path[1] != ':' || std::isalpha(static_cast<unsigned char>(path[0])) == 0) return -1;
  if (!IsHostNameOrAddress(device)) return -1;
  path = SystemTools::AdminSharePath(path, device);
  return 1;
}

std::string FolderOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

std::string ShellResultText(int result, std::string_view file) {
  switch (result) {
    case 2: return "Error: File not found";
    case 3: return "Error: Path not found";
    case 5: return "Error: Access denied";
    case 8: return "Error: Out of memory";
    case 11: return "Error: Invalid EXE file or error in EXE image";
    case 26: return "Error: A sharing violation occurred";
    case 27: return "Error: Incomplete or invalid file association";
    case 28: return "Error: DDE Time out";
    case 29: return "Error: DDE transaction failed";
    case 30: return "Error: DDE busy";
    case 31: return "Error: No association for file extension";
    case 32: return "Error: DLL not found";
    default: break;
  }
  if (result <= 32) return "Error: Could not execute (# " + std::to_string(result) + ")";
  return "Executed successfully [" + std::string(file) + "]";
}

bool IsExecutableName(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = TextTools::ToLowerAscii(name.substr(dot + 1));
  for (const char* executable : {"exe", "com", "bat", "cmd", "msi", "scr", "ps1", "vbs", "js", "wsf", "lnk"}) {
    if (extension == executable) return true;
  }
  return false;
}

bool OpensAsFolder(std::string_view path, std::optional<mode_t> mode) {
  if (IsExecutableName(path)) return true;
  return mode && S_ISREG(*mode) && (*mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::optional<std::string> SmbAddressOfPath(std::string_view path) {
  if (path.size() < 3 || path.substr(0, 2) != "\\\\") return std::nullopt;
  std::string_view rest = path.substr(2);
  const std::size_t slash = rest.find('\\');
  const std::string_view server = rest.substr(0, slash);
  if (!IsHostNameOrAddress(server) || slash == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(slash + 1);
  if (rest.empty() || rest.front() == '\\') return std::nullopt;
  std::string address = "smb://" + std::string(server);
  while (true) {
    const std::size_t next = rest.find('\\');
    const std::string_view part = rest.substr(0, next);
    if (part == "." || part == "..") return std::nullopt;
    address += '/';
    AppendPercentEncoded(address, part);
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  return address;
}

std::vector<Variant> SearchMethodCall::Arguments() const {
  std::vector<Variant> arguments(static_cast<std::size_t>(Count()));
  for (Variant& argument : arguments) argument = VariantOfNull();
  MakeVariantText(arguments[0], Utf8ToUtf16(method));
  MakeVariantText(arguments[1], Utf8ToUtf16(className));
  MakeVariantText(arguments[2], Utf8ToUtf16(objectPath));
  arguments[3] = VariantOfInt32(0);
  if (Count() == 6) {
    MakeVariantText(arguments[4], Utf8ToUtf16(parameterName));
    if (const auto* text = std::get_if<std::string>(&parameterValue)) {
      MakeVariantText(arguments[5], Utf8ToUtf16(*text));
    } else if (const auto* number = std::get_if<int32_t>(&parameterValue)) {
      arguments[5] = VariantOfInt32(*number);
    }
  }
  return arguments;
}

SearchActionCall ProcessMethodCall(int tag, std::string_view device, std::string_view processId,
                                   const std::string& parameter) {
  SearchActionCall result = CallOn(device);
  if (!result.refusal.empty()) return result;
  SearchMethodCall call;
  call.className = "Win32_Process";
  if (tag == 4) {
    call.method = "Create";
    call.objectPath = CimPath(device, call.className);
    call.parameterName = "CommandLine";
    call.parameterValue = parameter;
    result.call = std::move(call);
    return result;
  }
  if (!AllDigits(processId)) {
    result.refusal = "Error: not a process id: " + std::string(processId);
    return result;
  }
  call.objectPath = CimPath(device, call.className) + ".Handle=" + std::string(processId);
  if (tag == 3) {
    call.method = "Terminate";
  } else if (tag == 1) {
    call.method = "SetPriority";
    call.parameterName = "Priority";
    int32_t value = 0;
    try {
      value = std::stoi(parameter);
    } catch (const std::exception&) {
      result.refusal = "Error: not a priority: " + parameter;
      return result;
    }
    call.parameterValue = value;
  } else {
    return result;
  }
  result.call = std::move(call);
  return result;
}

SearchActionCall ServiceMethodCall(int tag, std::string_view device, std::string_view name,
                                   const std::string& parameter) {
  SearchActionCall result = CallOn(device);
  if (!result.refusal.empty()) return result;
  SearchMethodCall call;
  call.className = "Win32_BaseService";
  std::string key;
  for (const char c : name) {
    if (c == '\\' || c == '"') key += '\\';
    key += c;
  }
  call.objectPath = CimPath(device, call.className) + ".Name=\"" + key + "\"";
  switch (tag) {
    case 1:
      call.method = "ChangeStartMode";
      call.parameterName = "StartMode";
      call.parameterValue = parameter;
      break;
    case 2: call.method = "PauseService"; break;
    case 3: call.method = "ResumeService"; break;
    case 4: call.method = "StartService"; break;
    case 5: call.method = "StopService"; break;
    case 7: call.method = "Delete"; break;
    default: return result;
  }
  result.call = std::move(call);
  return result;
}

std::string ActionCompletionText(const BatchQuery& job) {
  // An action runs on one device: its outcome is the job's.
  if (job.Targets.empty()) return "Completed";
  const MethodJobOutcome outcome = MethodOutcomeOf(job, 0);
  return (outcome.succeeded ? "Completed: " : "Failed: ") + outcome.text;
}

std::string ActionConfirmation(SearchKind kind, int tag, std::string_view name, std::string_view device,
                               std::string_view processId) {
  const std::string target = "'" + std::string(name) + "' on " + std::string(device);
  if (kind == SearchKind::kProcess && tag == 3) {
    // Several processes may share a name: the one that ends is named by its id.
    const std::string id = processId.empty() ? std::string() : " (process id " + std::string(processId) + ")";
    return "Press 'Yes' to confirm the deletion of the process '" + std::string(name) + "'" + id + " on " +
           std::string(device);
  }
  if (kind != SearchKind::kService) return {};
  switch (tag) {
    case 2: return "Press 'Yes' to pause the service: " + target;
    case 3: return "Press 'Yes' to resume the service: " + target;
    case 4: return "Press 'Yes' to start the service: " + target;
    case 5: return "Press 'Yes' to stop the service: " + target;
    case 7: return "Press 'Yes' to delete the service: " + target;
    default: return {};
  }
}

SelectDataSetup SelectDataMode(int mode) {
  SelectDataSetup setup;
  setup.caption = "SelectData";
  switch (mode) {
    case 1:
      setup.caption = "Copy file. Select filename to copy to";
      setup.showSource = true;
      setup.showTarget = true;
      break;
    case 2:
      setup.showTarget = true;
      setup.targetLabel = "Select file";
      setup.note = "Note: ";
      setup.note += kProduct;
      setup.note += " will try to start the file in a new process on the remote computer.";
      break;
    case 3:
      setup.choices = {{"Idle", 64},          {"Below Normal", 16384}, {"Normal", 32},
                       {"Above Normal", 32768}, {"High Priority", 128},  {"Realtime", 256}};
      setup.selected = 2;
      setup.note = "This command will not work on all systems";
      setup.width = 290;
      setup.height = 180;
      break;
    case 5:
      setup.caption = "Select new startup type";
      setup.choices = {{"Boot", 0}, {"System", 1}, {"Automatic", 2}, {"Manual", 3}, {"Disabled", 4}};
      setup.selected = 3;
      setup.note = "'Boot' and 'System' can only be assigned to device drivers";
      setup.width = 290;
      setup.height = 180;
      break;
    default: break;
  }
  return setup;
}

}  // namespace qv
