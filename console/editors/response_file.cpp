#include "console/editors/response_file.h"

#include <limits>
#include <optional>

#include "common/model/engine_data.h"
#include "common/records/response_object.h"
#include "console/editors/key_value_file.h"
#include "console/editors/monitor_editor.h"
#include "console/editors/monitor_pages.h"
#include "console/editors/response_editor.h"
#include "console/framework/console_services.h"

namespace qv {

namespace {

constexpr std::string_view kRevisionMinKey = "YRF Revision Min";
constexpr std::string_view kCaption = "Response Wizard";
constexpr std::int64_t kSigned16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kUnsigned16Max = std::numeric_limits<std::uint16_t>::max();
constexpr std::int64_t kSigned32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kUnsigned32Max = std::numeric_limits<std::uint32_t>::max();

bool CarriesTargets(int kind) { return kind == kResponseKindMail || kind == kResponseKindProcess; }

std::string FieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

}  // namespace

std::int16_t NextResponseId(std::uint16_t highest) { return NextMonitorId(highest); }

int WriteResponseFile(std::vector<std::string>& lines, const ResponseObject& response) {
  const ResponseImage& image = response.Image();
  KeyValueWriter out(lines);
  out.Title(kResponseFileTitle);
  out.Add("YRF Revision", 1);
  out.Add(kRevisionMinKey, 1);
  out.Add("Type", image.kind);
  out.Add("Version", static_cast<std::int16_t>(image.revision));
  out.Add("Threshold", image.severity);
  out.Add("Occur", image.occurrence);
  out.Add("Time", image.duration);
  out.Add("Options", static_cast<std::int32_t>(image.options));
  out.Add("Creation", static_cast<std::int32_t>(image.created.Raw()));
  out.Add("Name", response.GetName());
  out.Add("Server", response.MailServerName());
  out.Add("Parameter", response.MailSender());
  out.Add("Text", FieldText(image.responseText, sizeof(image.responseText)));
  out.Add("Value", image.mailPort);
  if (CarriesTargets(image.kind)) out.Add("Targets", response.Targets());
  return 1;
}

ResponseFileRead ReadResponseFile(MonitorEditorHost& host, const std::string& path) {
  const Result<KeyValueFile> file = KeyValueFile::Load(path);
  if (file) return ReadResponseFile(host, *file);
  ResponseFileRead read;
  if (file.GetStatus().Code() == StatusCode::kNotFound) return read;  // kResponseFileMissing
  read.result = kResponseFileUnreadable;
  read.message = "The file cannot be imported: " + file.GetStatus().Text();
  host.Messages().Show(read.message, "Error", MessageButtons::kOk, MessageIcon::kError);
  return read;
}

ResponseFileRead ReadResponseFile(MonitorEditorHost& host, const KeyValueFile& file) {
  ResponseFileRead read;
  const auto show = [&](std::string text, std::string_view title, MessageIcon icon) {
    read.message = std::move(text);
    host.Messages().Show(read.message, std::string(title), MessageButtons::kOk, icon);
  };
  if (!file.HasTitle(kResponseFileTitle, kRevisionMinKey)) {
    read.result = kResponseFileNotResponseFile;
    show("Error: Not a valid response file", "Error", MessageIcon::kError);
    return read;
  }
  if (RevisionNewerThan(file.Value(kRevisionMinKey), "1")) {
    read.result = kResponseFileTooNew;
    show("This version of Quorvantis cannot parse the Response File. Please upgrade", "Warning", MessageIcon::kWarning);
    return read;
  }
  // A record of a kind no response has would be dropped by the model and
  // the engine: refused before it takes an id.
  const std::int64_t kind = file.Integer("Type");
  if (!IsKnownResponseKind(kind)) {
    read.result = kResponseFileUnknownKind;
    show("The response type " + std::to_string(kind) +
             " is unknown to this version of Quorvantis. The response was not imported.",
         "Error", MessageIcon::kError);
    return read;
  }
  EngineData* model = host.Model();
  if (model == nullptr || host.IsChangeDenied()) {
    read.result = kResponseFileDenied;
    return read;
  }
  const std::int16_t id = NextResponseId(model->store.highestResponseId);
  if (id == 0) {
    read.result = kResponseFileNoMoreIds;
    show("No more response ids are available in this database", kCaption, MessageIcon::kError);
    return read;
  }
  model->store.highestResponseId = static_cast<std::uint16_t>(id);
  read.id = id;

  const TimeTag now = TimeTag::FromRaw(TimeTag::Pack(host.Now()));
  auto record = std::make_unique<ResponseObject>();
  ResponseImage& image = record->Image();
  image.id = id;
  image.modified = now;
  int appended = 1;
  const std::string name = FreeImportName(
      file.Value("Name"), kResponseNameMaxLength,
      [&](const std::string& candidate) { return model->FindResponseByName(candidate, true) != nullptr; }, appended);
  record->SetName(name);
  std::vector<ClampedValue>& clamped = read.clamped;
  image.kind = static_cast<std::uint8_t>(kind);
  // Written as a signed 16-bit number; its unsigned form is read too.
  image.revision = static_cast<std::uint16_t>(file.Ranged("Version", kSigned16Min, kUnsigned16Max - 1, clamped) + 1);
  // Up to what the Trigger page offers; 0, what a record never given a
  // condition holds (no limit), is kept as it is.
  image.severity = static_cast<std::uint16_t>(file.Ranged("Threshold", 0, kResponseMaxThreshold, clamped));
  image.occurrence = static_cast<std::int16_t>(file.Ranged("Occur", 0, kResponseMaxOccurrence, clamped));
  image.duration = static_cast<std::int16_t>(file.Ranged("Time", 0, kResponseMaxDuration, clamped));
  // Bit words written signed; their unsigned forms are read too.
  image.options = static_cast<std::uint32_t>(file.Ranged("Options", kSigned32Min, kUnsigned32Max, clamped)) &
                  ~kResponseDeleted;
  image.created = TimeTag::FromRaw(static_cast<std::uint32_t>(file.Ranged("Creation", kSigned32Min, kUnsigned32Max, clamped)));
  record->SetMailServerName(CutUtf8(file.Value("Server"), sizeof(image.mailServer) - 1));
  record->SetMailSender(CutUtf8(file.Value("Parameter"), sizeof(image.mailSender) - 1));
  record->SetResponseText(CutUtf8(file.Value("Text"), sizeof(image.responseText) - 1));
  image.mailPort = static_cast<std::uint32_t>(file.Ranged("Value", 0, kUnsigned16Max, clamped));
  if (CarriesTargets(image.kind)) record->SetTargets(CutUtf8(file.Value("Targets"), sizeof(image.targets) - 1));
  read.name = record->GetName();

  ResponseObject* stored = model->InsertResponseAtHead(std::move(record));
  const auto bytes = stored->ToBytes();
  read.commitResult = host.Commit("Response", bytes.data(), static_cast<int>(bytes.size()), nullptr);
  host.MonitorsChanged();
  read.result = kResponseFileAdded;
  if (appended > 1) {
    show("A response with the same name already exists. The new name has been appended with (" +
             std::to_string(appended) + ")",
         "Information", MessageIcon::kInformation);
  }
  if (!clamped.empty()) {
    host.Messages().Show(ClampedValuesMessage("response", clamped), std::string(kCaption), MessageButtons::kOk,
                         MessageIcon::kWarning);
  }
  return read;
}

}  // namespace qv
