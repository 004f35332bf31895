// qvdiag commands of the network search, driven without windows through its
// rules (console/tools):
//   find-query KIND [--set FIELD=VALUE]... [--wql T]
//     prints "query=..."; exits 1 when the file search would list every
//     file of a drive ("<No search>") or the WQL text does not balance.
//   find [--recorded DIR] KIND --filter T [--set ...] [--wql T]
//        [--user U --password-file F] [--device-security] [--offline]
//     runs the search as the window does (one WQL job through the batch
//     engine's headless loop) and prints "status=N", "columns=A|B|...", per
//     device "device=CAPTION icon=N texts=..." and per result
//     "row=ICON|cell|...", then "summary=Ready. N computers returned with
//     data". The device filter's names are the targets.
//   find-action KIND TAG --device D --row COL=VALUE,... [--param T]
//        [--mount SERVER=DIR]... [--run [--recorded DIR]]
//     the method call an action builds ("method= class= path= count= arg5=
//     arg6="), or for a file, share or codec open "verb= target=", for a
//     file's copy (--param the target file or folder) "copy= to=" and for
//     its delete "delete="; a refused text prints "refused=..." and exits 1.
//     --run posts the call and adds "status=99 panel=Completed: ...", or
//     for an open "open=WHAT result=TEXT" (what the desktop would be handed;
//     nothing opens), or does the copy or delete and prints "result=TEXT".
//     The mount table is this machine's ("\Shares"), or the --mount pairs.
// KIND is file, share, process, service or codec. FIELDs: filename, path,
// drive, extension, size, unit (0-4), size-below, exclude-dirs, share-name,
// share-description, share-types (indexes 0-7, comma-separated), caption,
// executable, priority (0-31), priority-below, service-name,
// service-caption, state, type, startup, codec-description, codec-name,
// manufacturer, exclude-video, exclude-audio.
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/batch_query.h"
#include "common/connectors/method_job_outcome.h"
#include "common/model/engine_data.h"
#include "console/framework/console_services.h"
#include "console/lists/domain_statistics.h"
#include "console/tools/network_search_actions.h"
#include "console/tools/network_search_files.h"
#include "console/tools/network_search_query.h"
#include "console/tools/network_search_results.h"
#include "platform/share_paths.h"
#include "tools/qvdiag/batch_runner.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qvdiag::ArgReader;
using qvdiag::FieldLine;
using qvdiag::UsageError;

qv::SearchKind TakeKind(ArgReader& reader) {
  const std::string name = reader.Positional("KIND");
  const qv::SearchKind kind = qv::SearchKindNamed(name);
  if (kind == qv::SearchKind::kNone) throw UsageError{"KIND is file, share, process, service or codec: " + name};
  return kind;
}

bool Flag(const std::string& value) { return value == "1" || value == "true" || value == "yes"; }

int Number(const std::string& value, const std::string& field, int low, int high) {
  const long long number = qvdiag::ParseInteger(value, field);
  if (number < low || number > high) {
    throw UsageError{field + " must be between " + std::to_string(low) + " and " + std::to_string(high)};
  }
  return static_cast<int>(number);
}

void SetField(qv::NetworkSearchFields& f, const std::string& field, const std::string& value) {
  using Setter = std::function<void(qv::NetworkSearchFields&, const std::string&)>;
  static const std::map<std::string, Setter> setters = {
      {"filename", [](auto& f, auto& v) { f.fileName = v; }},
      {"path", [](auto& f, auto& v) { f.path = v; }},
      {"drive", [](auto& f, auto& v) { f.drive = v; }},
      {"extension", [](auto& f, auto& v) { f.extension = v; }},
      {"size",
       [](auto& f, auto& v) {
         f.includeSize = true;
         f.sizeText = v;
       }},
      {"unit", [](auto& f, auto& v) { f.sizeUnit = Number(v, "unit", 0, 4); }},
      {"size-below", [](auto& f, auto& v) { f.sizeAbove = !Flag(v); }},
      {"exclude-dirs", [](auto& f, auto& v) { f.excludeDirectories = Flag(v); }},
      {"share-name", [](auto& f, auto& v) { f.shareName = v; }},
      {"share-description", [](auto& f, auto& v) { f.shareDescription = v; }},
      {"share-types",
       [](auto& f, auto& v) {
         f.limitShareTypes = true;
         std::string item;
         for (std::size_t i = 0; i <= v.size(); ++i) {
           if (i == v.size() || v[i] == ',') {
             if (!item.empty()) f.shareTypes[static_cast<std::size_t>(Number(item, "share-types", 0, 7))] = true;
             item.clear();
           } else {
             item += v[i];
           }
         }
       }},
      {"caption", [](auto& f, auto& v) { f.processCaption = v; }},
      {"executable", [](auto& f, auto& v) { f.executablePath = v; }},
      {"priority",
       [](auto& f, auto& v) {
         f.limitPriority = true;
         f.priorityLevel = Number(v, "priority", 0, 31);
       }},
      {"priority-below", [](auto& f, auto& v) { f.priorityAbove = !Flag(v); }},
      {"service-name", [](auto& f, auto& v) { f.serviceName = v; }},
      {"service-caption", [](auto& f, auto& v) { f.serviceCaption = v; }},
      {"state", [](auto& f, auto& v) { f.serviceState = v; }},
      {"type", [](auto& f, auto& v) { f.serviceType = v; }},
      {"startup", [](auto& f, auto& v) { f.serviceStartup = v; }},
      {"codec-description", [](auto& f, auto& v) { f.codecDescription = v; }},
      {"codec-name", [](auto& f, auto& v) { f.codecName = v; }},
      {"manufacturer", [](auto& f, auto& v) { f.manufacturer = v; }},
      {"exclude-video", [](auto& f, auto& v) { f.excludeVideo = Flag(v); }},
      {"exclude-audio", [](auto& f, auto& v) { f.excludeAudio = Flag(v); }},
  };
  const auto setter = setters.find(field);
  if (setter == setters.end()) throw UsageError{"no such field: " + field};
  setter->second(f, value);
}

qv::NetworkSearchFields TakeFields(ArgReader& reader) {
  qv::NetworkSearchFields fields;
  for (const std::string& pair : reader.TakeAll("--set")) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) throw UsageError{"--set takes FIELD=VALUE: " + pair};
    SetField(fields, pair.substr(0, equals), pair.substr(equals + 1));
  }
  reader.TakeOption("--wql", fields.wql);
  return fields;
}

// The query as the window posts it; nullopt (with the message on standard
// error) when the window would refuse the search.
std::optional<std::string> QueryOf(const std::string& command, qv::SearchKind kind, qv::NetworkSearchFields& fields) {
  const std::string query = qv::BuildSearchQuery(kind, fields);
  if (query == qv::kNoSearch) {
    std::cerr << "qvdiag " << command << ": Quorvantis Server Monitoring can not search for all files on a drive\n";
    return std::nullopt;
  }
  std::optional<std::string> full = qv::AddExtraCondition(query, fields.wql);
  if (!full) std::cerr << "qvdiag " << command << ": " << qv::kUnbalancedWqlText << "\n";
  return full;
}

int FindQuery(const qvdiag::Args& args) {
  ArgReader reader(args);
  const qv::SearchKind kind = TakeKind(reader);
  qv::NetworkSearchFields fields = TakeFields(reader);
  reader.Done();
  const std::optional<std::string> query = QueryOf("find-query", kind, fields);
  if (!query) return 1;
  FieldLine().Add("query", *query).Print();
  return 0;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) line += (i > 0 ? "|" : "") + texts[i];
  return line;
}

int Find(const qvdiag::Args& args) {
  ArgReader reader(args);
  qvdiag::TakeRecorded(reader);
  const qv::SearchKind kind = TakeKind(reader);
  std::string filter;
  if (!reader.TakeOption("--filter", filter)) throw UsageError{"--filter is required"};
  qv::NetworkSearchFields fields = TakeFields(reader);
  qv::BatchQuery job;
  const bool credentials = qvdiag::TakeCredentials("find", reader, job.ConnectUser, job.ConnectPassword);
  job.UseDeviceSecurity = reader.TakeFlag("--device-security") ? 1 : 0;
  const bool offline = reader.TakeFlag("--offline");
  reader.Done();
  if (!credentials) return 1;
  if (filter.empty()) {
    std::cerr << "qvdiag find: Search filter cannot be empty\n";
    return 1;
  }
  const std::optional<std::string> query = QueryOf("find", kind, fields);
  if (!query) return 1;

  qv::EngineData model;
  qv::RowTree tree;
  std::vector<qv::MatchedDevice> matched;
  qv::MatchDevices(model, filter, &matched, offline ? 1 : 0, &tree, "localhost");
  if (matched.empty()) {
    std::cerr << "qvdiag find: No computers matches search filter\n";
    return 1;
  }
  for (const auto& [name, device] : matched) job.Targets.push_back(name);
  job.Namespace = u"\\root\\cimv2";
  job.QueryText = qv::Utf8ToUtf16(*query);
  qvdiag::RunBatchJob(qv::kJobWql, job);

  qv::SearchResultMerge merge(kind, tree);
  merge.IndexDeviceRows();
  merge.Merge(job.BrowseResults.get());
  FieldLine().Add("status", job.JobStatus).Print();
  FieldLine().Add("columns", Joined(qv::SearchColumnsOf(kind).captions)).Print();
  for (const auto device : tree.Children(qv::TreeRowTree::kNoRow)) {
    const qv::TreeRowRecord& row = *tree.Row(device);
    FieldLine()
        .Add("device", row.caption)
        .Add("icon", row.imageIndex)
        .Add("texts", row.strings ? Joined(*row.strings) : std::string())
        .Print();
    for (const auto child : tree.Children(device)) {
      const qv::TreeRowRecord& result = *tree.Row(child);
      std::vector<std::string> cells = {std::to_string(result.imageIndex)};
      if (result.strings && !result.strings->empty()) {
        cells.insert(cells.end(), result.strings->begin(), result.strings->end());
      } else {
        cells.push_back(result.caption);
      }
      FieldLine().Add("row", Joined(cells)).Print();
    }
  }
  FieldLine().Add("summary", qv::SearchReadyText(merge.DevicesWithData())).Print();
  return job.JobStatus == qv::kJobFinished ? 0 : 1;
}

// "COL=VALUE,..." into column texts by caption.
std::map<std::string, std::string> RowOf(const std::string& text) {
  std::map<std::string, std::string> row;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string pair = text.substr(start, comma - start);
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) throw UsageError{"--row takes COL=VALUE,...: " + pair};
    row[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = comma + 1;
  }
  return row;
}

std::string Cell(const std::map<std::string, std::string>& row, const std::string& column) {
  const auto found = row.find(column);
  if (found == row.end()) throw UsageError{"the action reads column " + column};
  return found->second;
}

std::string ArgumentText(const qv::SearchMethodCall& call, std::size_t index) {
  if (index == 4) return call.parameterName;
  if (const auto* text = std::get_if<std::string>(&call.parameterValue)) return *text;
  if (const auto* number = std::get_if<int32_t>(&call.parameterValue)) return std::to_string(*number);
  return {};
}

// The mount table of --mount SERVER=DIR options; without any, this
// machine's table.
qv::SharePathMap TakeMounts(ArgReader& reader) {
  const std::vector<std::string> pairs = reader.TakeAll("--mount");
  if (pairs.empty()) return qv::SharePathMap::Local();
  std::vector<std::pair<std::string, std::filesystem::path>> mounts;
  for (const std::string& pair : pairs) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0 || pair[equals + 1] != '/') {
      throw UsageError{"--mount takes SERVER=/absolute/folder: " + pair};
    }
    mounts.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  return qv::SharePathMap(std::move(mounts));
}

// A shell that opens nothing: it keeps what it was handed, so that the
// command shows what the console's desktop would open.
class NoteShell : public qv::ShellService {
 public:
  // A file handed as "/proc/<pid>/fd/<n>" is shown as the file it reaches.
  bool Open(const std::string& target) override {
    opened = target;
    if (target.starts_with("/proc/")) {
      std::error_code error;
      const std::filesystem::path reached = std::filesystem::read_symlink(target, error);
      if (!error) opened = reached.string();
    }
    return true;
  }
  bool StartProgram(const std::string&, const std::vector<std::string>&) override { return false; }
  std::string opened;
};

// A file, share or codec action: the open it makes ("verb= target="), or a
// file's copy or delete ("copy= to=", "delete="); --run adds "open=
// result=" (nothing is opened; a file the desktop would be handed is shown
// as the file it reaches, a refusal with "refusal=") or does the copy or
// delete ("result=").
int FileAction(qv::SearchKind kind, int tag, const std::string& device, const std::string& name,
               const std::string& parameter, const qv::SharePathMap& shares, bool run) {
  if (kind == qv::SearchKind::kFile && (tag == 2 || tag == 3)) {
    std::string file = name;
    if (qv::ToAdminSharePath(file, device) < 0) {
      FieldLine().Add("refused", name).Print();
      return 1;
    }
    if (tag == 2 && parameter.empty()) throw UsageError{"--param gives the copy's target"};
    if (tag == 2) {
      FieldLine().Add("copy", file).Add("to", parameter).Print();
    } else {
      FieldLine().Add("delete", file).Print();
    }
    if (!run) return 0;
    const qv::SearchFileResult result =
        tag == 2 ? qv::CopySearchFile(file, shares, parameter) : qv::DeleteSearchFile(file, shares);
    FieldLine().Add("result", result.text).Print();
    return result.ok ? 0 : 1;
  }
  const qv::SearchOpen open = qv::PlanSearchOpen(kind, tag, device, name, shares);
  if (!open.refusal.empty()) {
    FieldLine().Add("refused", name).Print();
    return 1;
  }
  FieldLine().Add("verb", open.verb).Add("target", open.file).Print();
  if (!run) return 0;
  NoteShell shell;
  const qv::ShellVerbResult result = qv::RunShellVerb(&shell, open, shares);
  FieldLine line;
  line.Add("open", shell.opened).Add("result", result.text);
  if (!result.refusal.empty()) line.Add("refusal", result.refusal);
  line.Print();
  return result.code > 32 ? 0 : 1;
}

int FindAction(const qvdiag::Args& args) {
  ArgReader reader(args);
  qvdiag::TakeRecorded(reader);
  const qv::SearchKind kind = TakeKind(reader);
  const int tag = static_cast<int>(qvdiag::ParseInteger(reader.Positional("TAG"), "TAG"));
  std::string device;
  std::string rowText;
  std::string parameter;
  if (!reader.TakeOption("--device", device)) throw UsageError{"--device is required"};
  if (!reader.TakeOption("--row", rowText)) throw UsageError{"--row is required"};
  reader.TakeOption("--param", parameter);
  const bool run = reader.TakeFlag("--run");
  const qv::SharePathMap shares = TakeMounts(reader);
  reader.Done();
  const auto row = RowOf(rowText);

  if (kind == qv::SearchKind::kFile || kind == qv::SearchKind::kShare || kind == qv::SearchKind::kCodec) {
    return FileAction(kind, tag, device, Cell(row, "Name"), parameter, shares, run);
  }

  qv::SearchActionCall action;
  if (kind == qv::SearchKind::kProcess) {
    const std::string pid = tag == 4 ? std::string() : Cell(row, "Process Id");
    action = qv::ProcessMethodCall(tag, device, pid, parameter);
  } else {
    action = qv::ServiceMethodCall(tag, device, Cell(row, "Name"), parameter);
  }
  if (!action.call) {
    FieldLine().Add("refused", action.refusal).Print();
    return 1;
  }
  const qv::SearchMethodCall& call = *action.call;
  FieldLine()
      .Add("method", call.method)
      .Add("class", call.className)
      .Add("path", call.objectPath)
      .Add("count", call.Count())
      .Add("arg5", ArgumentText(call, 4))
      .Add("arg6", ArgumentText(call, 5))
      .Print();
  if (!run) return 0;
  qv::BatchQuery job;
  job.Targets = {device};
  job.Namespace = u"\\root\\cimv2";
  job.QueryText = u"20";
  job.Operation = call.Count();
  job.MethodArguments = call.Arguments();
  qvdiag::RunBatchJob(qv::kJobMethod, job);
  const std::string panel = qv::ActionCompletionText(job);
  FieldLine().Add("status", job.JobStatus).Add("panel", panel).Print();
  return job.JobStatus == qv::kJobFinished && qv::MethodOutcomeOf(job, 0).succeeded ? 0 : 1;
}

}  // namespace

QVDIAG_COMMAND("find-query", "KIND [--set FIELD=VALUE]... [--wql T]", FindQuery);
QVDIAG_COMMAND("find",
               "[--recorded DIR] KIND --filter T [--set FIELD=VALUE]... [--wql T] [--user U --password-file F] "
               "[--device-security] [--offline]",
               Find);
QVDIAG_COMMAND("find-action",
               "KIND TAG --device D --row COL=VALUE,... [--param T] [--mount SERVER=DIR]... [--run [--recorded DIR]]",
               FindAction);
