#include "console/editors/monitor_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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
int ParseBracketValues(std::string_view text, int maximum, T* out, std::vector<ClampedValue>* clamped,
                       std::string_view key) {
  if (text.empty()) return 0;
  int stored = 0;
  std::size_t position = 1;
  while (position < text.size() && stored < maximum) {
    const std::int64_t value = LenientInteger(text.substr(position));
    out[stored++] = static_cast<T>(
        clamped != nullptr ? ClampNoted(key, value, 0, std::numeric_limits<T>::max(), *clamped) : value);
    const std::size_t next = text.find('[', position);
    if (next == std::string_view::npos) break;
    position = next + 1;
  }
  return stored;
}

std::uint32_t Unsigned32(std::int64_t value) { return static_cast<std::uint32_t>(value); }

constexpr std::int64_t kUnsigned32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kSigned32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kSigned32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUnsigned16Max = std::numeric_limits<std::uint16_t>::max();

// A real number as a whole number a 64-bit integer holds (the nearest one
// for a value beyond it); nullopt for a text that is no finite number.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  const std::optional<double> real = ParseRealNumber(text);
  if (!real || !std::isfinite(*real)) return std::nullopt;
  constexpr double kLimit = 9.0e18;
  return static_cast<std::int64_t>(std::clamp(*real, -kLimit, kLimit));
}

class SilentMessages : public MessageBoxService {
 public:
  MessageResult Show(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
    return MessageResult::kOk;
  }
};

// Fills the record's kind block from the file, each number within its
// field (what had to be clamped into `clamped`); false on a real number that
// is not one.
bool ReadKindBlock(const KeyValueFile& file, MonitorImage& image, std::vector<ClampedValue>& clamped) {
  const int kind = image.kind;
  const auto word = [&](std::string_view key) { return Unsigned32(file.Ranged(key, 0, kUnsigned32Max, clamped)); };
  if (IsQueryKind(kind)) {
    MonitorQuerySetup& query = image.query;
    SetField(query.query, sizeof(query.query), file.Value("Query"));
    SetField(query.location, sizeof(query.location), file.Value("Query Who"));
    SetField(query.expectedText, sizeof(query.expectedText), file.Value("Query Response"));
    query.valueKind = static_cast<std::uint16_t>(file.Ranged("Query Datatype", 0, kUnsigned16Max, clamped));
    query.comparison = static_cast<std::uint16_t>(file.Ranged("Query Warn", 0, kUnsigned16Max, clamped));
    if (query.valueKind == 2 || query.valueKind == 4) {
      query.expectedBool = static_cast<std::int32_t>(file.Ranged("Query Data", kSigned32Min, kSigned32Max, clamped));
    } else if (query.valueKind == 3 || query.valueKind == 5) {
      const std::optional<double> real = ParseRealNumber(file.Value("Query Data"));
      if (!real) return false;
      query.expectedNumber = *real;
    }
    return true;
  }
  if (kind == kMonitorKindDiskMemory) {
    MonitorDiskMemorySetup& dm = image.diskMemory;
    dm.diskOptions = word("DiskMem Options");
    dm.diskSetup = word("DiskMem Setup Disk");
    dm.diskNotifyGb = word("DiskMem dLow");
    dm.diskEventGb = word("DiskMem dHigh");
    dm.diskRelative = word("DiskMem dRelative");
    dm.memorySetup = word("DiskMem Setup Memory");
    dm.memoryNotifyMb = word("DiskMem mLow");
    dm.memoryEventMb = word("DiskMem mHigh");
    dm.memoryRelative = word("DiskMem mRelative");
    return true;
  }
  if (kind != kMonitorKindPort && kind != kMonitorKindIpRange) return true;
  MonitorPortSetup& ports = image.ports;
  if (kind == kMonitorKindIpRange) {
    // Read as reals so that addresses above 2147483647 survive.
    const std::optional<std::int64_t> from = WholeNumber(file.Value("IP From"));
    const std::optional<std::int64_t> to = WholeNumber(file.Value("IP To"));
    if (!from || !to) return false;
    ports.firstAddress = Unsigned32(ClampNoted("IP From", *from, 0, kUnsigned32Max, clamped));
    ports.lastAddress = Unsigned32(ClampNoted("IP To", *to, 0, kUnsigned32Max, clamped));
    ParseBracketList(file.Value("IP Flags"), kMonitorRangeFlags, ports.rangeFlags, &clamped, "IP Flags");
  }
  ParseBracketList(file.Value("IP Setup"), kMonitorPortSlots, ports.ports, &clamped, "IP Setup");
  ParseBracketList(file.Value("IP Options"), kMonitorPortSlots, ports.portOptions, &clamped, "IP Options");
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

int ParseBracketList(std::string_view text, int maximum, std::uint8_t* bytes, std::vector<ClampedValue>* clamped,
                     std::string_view key) {
  return ParseBracketValues(text, maximum, bytes, clamped, key);
}

int ParseBracketList(std::string_view text, int maximum, std::uint16_t* words, std::vector<ClampedValue>* clamped,
                     std::string_view key) {
  return ParseBracketValues(text, maximum, words, clamped, key);
}

MonitorFileRead ReadMonitorFile(MonitorEditorHost& host, const std::string& path, bool asTemplate, bool silent) {
  MonitorFileRead read;
  const auto show = [&](std::string text, MessageIcon icon) {
    read.message = std::move(text);
    if (!silent) host.Messages().Show(read.message, "Monitor Wizard", MessageButtons::kOk, icon);
  };
  const Result<KeyValueFile> file = KeyValueFile::Load(path);
  if (!file) {
    if (file.GetStatus().Code() == StatusCode::kNotFound) return read;  // kMonitorFileMissing
    read.result = kMonitorFileUnreadable;
    show("The file cannot be imported: " + file.GetStatus().Text(), MessageIcon::kError);
    return read;
  }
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
  // A record of a kind no monitor has would be dropped by the model and the
  // engine: refused before it takes an id.
  const std::int64_t kind = file->Integer("Type");
  if (!IsKnownMonitorKind(kind)) {
    read.result = kMonitorFileUnknownKind;
    show("The monitor type " + std::to_string(kind) +
             " is unknown to this version of Quorvantis. The monitor was not imported.",
         MessageIcon::kError);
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
      file->Value("Name"), sizeof(image.name) - 1,
      [&](const std::string& candidate) { return model->FindMonitorByName(candidate, false, false, true) != nullptr; },
      appended);
  record->SetName(name);
  std::vector<ClampedValue>& clamped = read.clamped;
  image.kind = static_cast<std::uint8_t>(kind);
  image.revision = static_cast<std::uint16_t>(file->Ranged("Version", 0, kUnsigned16Max - 1, clamped) + 1);
  // 0, what a record never given a severity holds, is kept as it is.
  image.severity = static_cast<std::uint8_t>(file->Ranged("Severity", 0, kMonitorMaxSeverity, clamped));
  image.allowedFailures = static_cast<std::uint8_t>(file->Ranged("AllowedFailures", 0, 255, clamped));
  image.options = Unsigned32(file->Ranged("Options", 0, kUnsigned32Max, clamped)) & ~kImportDroppedOptions;
  if (asTemplate) image.options |= kMonitorTemplate;
  // The raw time tag, written signed; its unsigned form is read too.
  image.created = TimeTag::FromRaw(Unsigned32(file->Ranged("Creation", kSigned32Min, kUnsigned32Max, clamped)));
  if (image.created.Raw() == 0) image.created = now;
  if (!ReadKindBlock(*file, image, clamped)) {
    read.result = kMonitorFileParseError;
    show("Error parsing data. The file is not valid", MessageIcon::kWarning);
    return read;
  }
  read.name = record->GetName();
  MonitorObject* stored = model->InsertMonitorAtHead(std::move(record));
  const auto bytes = stored->ToBytes();
  read.commitResult = host.Commit("Monitor", bytes.data(), static_cast<int>(bytes.size()), nullptr);
  host.MonitorsChanged();
  read.result = kMonitorFileAdded;
  if (appended > 1) {
    show("A monitor with the same name already exists. The new name has been appended with (" +
             std::to_string(appended) + ")",
         MessageIcon::kInformation);
  }
  if (!clamped.empty() && !silent) {
    host.Messages().Show(ClampedValuesMessage("monitor", clamped), "Monitor Wizard", MessageButtons::kOk,
                         MessageIcon::kWarning);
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
