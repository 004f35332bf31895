#include "console/editors/response_file.h"

#include <optional>

#include "common/model/engine_data.h"
#include "common/records/response_object.h"
#include "console/editors/key_value_file.h"
#include "console/editors/monitor_editor.h"
#include "console/editors/monitor_pages.h"
#include "console/framework/console_services.h"

namespace qv {

namespace {

constexpr std::string_view kRevisionMinKey = "YRF Revision Min";
constexpr std::string_view kCaption = "Response Wizard";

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
  const std::optional<KeyValueFile> file = KeyValueFile::Load(path);
  if (!file) return {};
  return ReadResponseFile(host, *file);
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
      file.Value("Name"),
      [&](const std::string& candidate) { return model->FindResponseByName(candidate, true) != nullptr; }, appended);
  record->SetName(CutUtf8(name, kResponseNameMaxLength));
  image.kind = static_cast<std::uint8_t>(file.Integer("Type"));
  image.revision = static_cast<std::uint16_t>(file.Integer("Version") + 1);
  image.severity = static_cast<std::uint16_t>(file.Integer("Threshold"));
  image.occurrence = static_cast<std::int16_t>(file.Integer("Occur"));
  image.duration = static_cast<std::int16_t>(file.Integer("Time"));
  image.options = static_cast<std::uint32_t>(file.Integer("Options")) & ~kResponseDeleted;
  image.created = TimeTag::FromRaw(static_cast<std::uint32_t>(file.Integer("Creation")));
  record->SetMailServerName(CutUtf8(file.Value("Server"), sizeof(image.mailServer) - 1));
  record->SetMailSender(CutUtf8(file.Value("Parameter"), sizeof(image.mailSender) - 1));
  record->SetResponseText(CutUtf8(file.Value("Text"), sizeof(image.responseText) - 1));
  image.mailPort = static_cast<std::uint32_t>(file.Integer("Value"));
  if (CarriesTargets(image.kind)) record->SetTargets(CutUtf8(file.Value("Targets"), sizeof(image.targets) - 1));
  read.name = record->GetName();

  ResponseObject* stored = model->InsertResponseAtHead(std::move(record));
  const auto bytes = stored->ToBytes();
  read.commitResult = host.Commit("Response", bytes.data(), static_cast<int>(bytes.size()));
  host.MonitorsChanged();
  read.result = kResponseFileAdded;
  if (appended > 1) {
    show("A response with the same name already exists. The new name has been appended with (" +
             std::to_string(appended) + ")",
         "Information", MessageIcon::kInformation);
  }
  return read;
}

}  // namespace qv
