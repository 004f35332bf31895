#include "console/editors/monitor_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "console/editors/key_value_file.h"
#include "console/editors/model_editor_host.h"
#include "console/editors/monitor_editor.h"
#include "console/editors/monitor_pages.h"
#include "console/framework/console_services.h"

namespace qv {

namespace {

constexpr std::string_view kRevisionKey = "YMF Revision";
constexpr std::string_view kRevisionMinKey = "YMF Revision Min";
constexpr std::string_view kReaderRevision = "1";
constexpr std::uint32_t kImportDroppedOptions = kMonitorDeleted | kMonitorUpgraded | kMonitorClearedAtMount;

bool IsQueryKind(int kind) {
  return kind == kMonitorKindSnmp || kind == kMonitorKindWmi || kind == kMonitorKindUserLogin;
}

std::string FieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

void SetField(char* field, std::size_t size, const std::string& text) {
  const std::string cut = CutUtf8(text, size - 1);
  std::memset(field, 0, size);
  std::memcpy(field, cut.data(), cut.size());
}

template <typename T>
std::string BracketList(const T* values, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "[" + std::to_string(values[i]) + "]";
  return text;
}

template <typename T>
std::size_t LeadingNonZero(const T* values, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && values[n] != 0) ++n;
  return n;
}

template <typename T>
int ParseBracketValues(std::string_view text, int maximum, T* out) {
  if (text.empty()) return 0;
  int stored = 0;
  std::size_t position = 1;
  while (position < text.size() && stored < maximum) {
    out[stored++] = static_cast<T>(LenientInteger(text.substr(position)));
    const std::size_t next = text.find('[', position);
    if (next == std::string_view::npos) break;
    position = next + 1;
  }
  return stored;
}

std::uint32_t Unsigned32(std::int64_t value) { return static_cast<std::uint32_t>(value); }

class SilentMessages : public MessageBoxService {
 public:
  MessageResult Show(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
    return MessageResult::kOk;
  }
};

// Fills the record's kind block from the file; false on a real number that
// is not one.
bool ReadKindBlock(const KeyValueFile& file, MonitorImage& image) {
  const int kind = image.kind;
  if (IsQueryKind(kind)) {
    MonitorQuerySetup& query = image.query;
    SetField(query.query, sizeof(query.query), file.Value("Query"));
    SetField(query.location, sizeof(query.location), file.Value("Query Who"));
    SetField(query.expectedText, sizeof(query.expectedText), file.Value("Query Response"));
    query.valueKind = static_cast<std::uint16_t>(file.Integer("Query Datatype"));
    query.comparison = static_cast<std::uint16_t>(file.Integer("Query Warn"));
    if (query.valueKind == 2 || query.valueKind == 4) {
      query.expectedBool = static_cast<std::int32_t>(file.Integer("Query Data"));
    } else if (query.valueKind == 3 || query.valueKind == 5) {
      const std::optional<double> real = ParseRealNumber(file.Value("Query Data"));
      if (!real) return false;
      query.expectedNumber = *real;
    }
    return true;
  }
  if (kind == kMonitorKindDiskMemory) {
    MonitorDiskMemorySetup& dm = image.diskMemory;
    dm.diskOptions = Unsigned32(file.Integer("DiskMem Options"));
    dm.diskSetup = Unsigned32(file.Integer("DiskMem Setup Disk"));
    dm.diskNotifyGb = Unsigned32(file.Integer("DiskMem dLow"));
    dm.diskEventGb = Unsigned32(file.Integer("DiskMem dHigh"));
    dm.diskRelative = Unsigned32(file.Integer("DiskMem dRelative"));
    dm.memorySetup = Unsigned32(file.Integer("DiskMem Setup Memory"));
    dm.memoryNotifyMb = Unsigned32(file.Integer("DiskMem mLow"));
    dm.memoryEventMb = Unsigned32(file.Integer("DiskMem mHigh"));
    dm.memoryRelative = Unsigned32(file.Integer("DiskMem mRelative"));
    return true;
  }
  if (kind != kMonitorKindPort && kind != kMonitorKindIpRange) return true;
  MonitorPortSetup& ports = image.ports;
  if (kind == kMonitorKindIpRange) {
    const std::optional<double> from = ParseRealNumber(file.Value("IP From"));
    const std::optional<double> to = ParseRealNumber(file.Value("IP To"));
    if (!from || !to) return false;
    // Read as reals so that addresses above 2147483647 survive.
    ports.firstAddress = Unsigned32(static_cast<std::int64_t>(*from));
    ports.lastAddress = Unsigned32(static_cast<std::int64_t>(*to));
    ParseBracketList(file.Value("IP Flags"), kMonitorRangeFlags, ports.rangeFlags);
  }
  ParseBracketList(file.Value("IP Setup"), kMonitorPortSlots, ports.ports);
  ParseBracketList(file.Value("IP Options"), kMonitorPortSlots, ports.portOptions);
  return true;
}

}  // namespace

void WriteMonitorFile(std::vector<std::string>& lines, const MonitorObject& monitor) {
  const MonitorImage& image = monitor.Image();
  KeyValueWriter out(lines);
  out.Title(kMonitorFileTitle);
  out.Add(kRevisionKey, 1);
  out.Add(kRevisionMinKey, 1);
  out.Add("Type", image.kind);
  out.Add("Version", image.revision);
  out.Add("Severity", image.severity);
  out.Add("AllowedFailures", image.allowedFailures);
  out.Add("Options", image.options);
  out.Add("Creation", static_cast<std::int32_t>(image.created.Raw()));
  out.Add("Name", monitor.GetName());
  const int kind = image.kind;
  if (IsQueryKind(kind)) {
    const MonitorQuerySetup& query = image.query;
    out.Add("Query", FieldText(query.query, sizeof(query.query)));
    out.Add("Query Who", FieldText(query.location, sizeof(query.location)));
    out.Add("Query Response", FieldText(query.expectedText, sizeof(query.expectedText)));
    out.Add("Query Datatype", query.valueKind);
    out.Add("Query Warn", query.comparison);
    if (query.valueKind == 2 || query.valueKind == 4) {
      out.Add("Query Data", query.expectedBool);
    } else if (query.valueKind == 3 || query.valueKind == 5) {
      out.Add("Query Data", ShortestRealText(query.expectedNumber));
    }
  } else if (kind == kMonitorKindDiskMemory) {
    const MonitorDiskMemorySetup& dm = image.diskMemory;
    out.Add("DiskMem Options", dm.diskOptions);
    out.Add("DiskMem Setup Disk", dm.diskSetup);
    out.Add("DiskMem dLow", dm.diskNotifyGb);
    out.Add("DiskMem dHigh", dm.diskEventGb);
    out.Add("DiskMem dRelative", dm.diskRelative);
    out.Add("DiskMem Setup Memory", dm.memorySetup);
    out.Add("DiskMem mLow", dm.memoryNotifyMb);
    out.Add("DiskMem mHigh", dm.memoryEventMb);
    out.Add("DiskMem mRelative", dm.memoryRelative);
  } else if (kind == kMonitorKindPort || kind == kMonitorKindIpRange) {
    const MonitorPortSetup& ports = image.ports;
    if (kind == kMonitorKindIpRange) {
      out.Add("IP From", ports.firstAddress);
      out.Add("IP To", ports.lastAddress);
      const std::uint32_t span = ports.lastAddress - ports.firstAddress + 1;
      out.Add("IP Flags", BracketList(ports.rangeFlags, std::min<std::uint32_t>(span, kMonitorRangeFlags)));
    }
    out.Add("IP Setup", BracketList(ports.ports, LeadingNonZero(ports.ports, kMonitorPortSlots)));
    out.Add("IP Options", BracketList(ports.portOptions, LeadingNonZero(ports.portOptions, kMonitorPortSlots)));
  }
}

int ParseBracketList(std::string_view text, int maximum, std::uint8_t* bytes) {
  return ParseBracketValues(text, maximum, bytes);
}

int ParseBracketList(std::string_view text, int maximum, std::uint16_t* words) {
  return ParseBracketValues(text, maximum, words);
}

MonitorFileRead ReadMonitorFile(MonitorEditorHost& host, const std::string& path, bool asTemplate, bool silent) {
  MonitorFileRead read;
  const auto show = [&](std::string text, MessageIcon icon) {
    read.message = std::move(text);
    if (!silent) host.Messages().Show(read.message, "Monitor Wizard", MessageButtons::kOk, icon);
  };
  const std::optional<KeyValueFile> file = KeyValueFile::Load(path);
  if (!file) return read;  // kMonitorFileMissing
  if (!file->HasTitle(kMonitorFileTitle, kRevisionMinKey)) {
    read.result = kMonitorFileNotMonitorFile;
    show("Error: Not a valid monitor file", MessageIcon::kError);
    return read;
  }
  if (RevisionNewerThan(file->Value(kRevisionMinKey), kReaderRevision)) {
    read.result = kMonitorFileTooNew;
    show("This version of Quorvantis cannot parse the Monitor File. Please upgrade", MessageIcon::kWarning);
    return read;
  }
  EngineData* model = host.Model();
  if (model == nullptr || host.IsChangeDenied()) {
    read.result = kMonitorFileDenied;
    return read;
  }
  const std::int16_t id = NextMonitorId(model->store.highestMonitorId);
  if (id == 0) {
    read.result = kMonitorFileNoMoreIds;
    show("No more monitor ids are available in this database", MessageIcon::kError);
    return read;
  }
  model->store.highestMonitorId = static_cast<std::uint16_t>(id);
  read.id = id;

  const TimeTag now = TimeTag::FromRaw(TimeTag::Pack(host.Now()));
  auto record = std::make_unique<MonitorObject>();
  MonitorImage& image = record->Image();
  image.id = id;
  image.modified = now;
  int appended = 1;
  const std::string name = FreeImportName(
      file->Value("Name"),
      [&](const std::string& candidate) { return model->FindMonitorByName(candidate, false, false, true) != nullptr; },
      appended);
  record->SetName(CutUtf8(name, sizeof(image.name) - 1));
  image.kind = static_cast<std::uint8_t>(file->Integer("Type"));
  image.revision = static_cast<std::uint16_t>(file->Integer("Version") + 1);
  image.severity = static_cast<std::uint8_t>(file->Integer("Severity"));
  image.allowedFailures = static_cast<std::uint8_t>(file->Integer("AllowedFailures"));
  image.options = Unsigned32(file->Integer("Options")) & ~kImportDroppedOptions;
  if (asTemplate) image.options |= kMonitorTemplate;
  image.created = TimeTag::FromRaw(Unsigned32(file->Integer("Creation")));
  if (image.created.Raw() == 0) image.created = now;
  if (!ReadKindBlock(*file, image)) {
    read.result = kMonitorFileParseError;
    show("Error parsing data. The file is not valid", MessageIcon::kWarning);
    return read;
  }
  read.name = record->GetName();
  MonitorObject* stored = model->InsertMonitorAtHead(std::move(record));
  const auto bytes = stored->ToBytes();
  read.commitResult = host.Commit("Monitor", bytes.data(), static_cast<int>(bytes.size()));
  host.MonitorsChanged();
  read.result = kMonitorFileAdded;
  if (appended > 1) {
    show("A monitor with the same name already exists. The new name has been appended with (" +
             std::to_string(appended) + ")",
         MessageIcon::kInformation);
  }
  return read;
}

int InstallMonitorTemplates(MonitorEditorHost& host, const std::string& folder) {
  EngineData* model = host.Model();
  if (model == nullptr) return 0;
  std::string base = folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  int added = 0;
  for (const std::string_view name : kMonitorTemplateNames) {
    if (model->FindMonitorByName(name, false, false, true) != nullptr) continue;
    if (ReadMonitorFile(host, base + std::string(name) + ".ymf", true, true).result > 0) ++added;
  }
  return added;
}

int InstallMonitorTemplates(EngineData& model, const std::string& folder) {
  SilentMessages messages;
  ModelEditorHost host(model, messages);
  return InstallMonitorTemplates(host, folder);
}

}  // namespace qv
