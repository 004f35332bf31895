#include "console/settings/settings_channels.h"

#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/model/engine_data.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/tools/change_refusals.h"
#include "console/tools/service_settings_access.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/kept_file_read.h"

namespace qv {
namespace {

std::string WithoutPrefix(const std::string& text, std::string_view prefix) {
  return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

}  // namespace

std::string SettingsApplyResult::StatusText() const {
  if (!refused.empty() || cancelled) return {};
  if (!failures.empty()) return "Not saved: " + failures.front();
  return "Data saved";
}

SettingsChannels::SettingsChannels(ClientSetupData& settings, bool posts, ConsoleServices* services)
    : settings_(settings), posts_(posts), services_(services) {}

EngineData& SettingsChannels::Model() { return settings_.ModelRef(); }

void SettingsChannels::Refuse(std::string text) {
  if (result_.refused.empty()) result_.refused = std::move(text);
}

void SettingsChannels::Fail(std::string reason) { result_.failures.push_back(std::move(reason)); }

bool SettingsChannels::SaveConsole() {
  if (Refused()) return false;
  const uint8_t answer = settings_.SaveSettings(true);
  if (answer == ClientSetupData::kDone) return true;
  Fail(answer == ClientSetupData::kKeyNotOpened ? "the console settings could not be opened"
                                                : "the console settings could not be written");
  return false;
}

bool SettingsChannels::Commit(const std::string& kind, const void* data, int length, int count,
                              const FieldMark* mark) {
  if (Refused()) return false;
  const int answer = settings_.Commit(kind, data, length, mark);
  result_.commits.push_back({kind, count, answer});
  // A refusal answers below 0, also the one the writer reports nowhere else;
  // the reason the model reported is said here, once, not by the main window
  // as well.
  const std::string text = TakeCommitRefusalText(settings_, answer);
  if (text.empty()) return true;
  Fail(kind + ": " + WithoutPrefix(text, "Not committed: "));
  return false;
}

void SettingsChannels::BeginApply(const EngineDataStore* read, const ServiceSettings* serviceRead) {
  read_ = read;
  applyFrom_ = Model().store;
  serviceRead_ = serviceRead;
  serviceApplyFrom_.reset();
  if (const RegistryServer* server = ServiceSettingsServer(settings_)) serviceApplyFrom_ = server->Settings();
}

void SettingsChannels::EndApply() {
  KeepUnchangedServiceSettings();
  read_ = nullptr;
  serviceRead_ = nullptr;
  serviceApplyFrom_.reset();
}

void SettingsChannels::KeepUnchangedServiceSettings() {
  RegistryServer* server = ServiceSettingsServer(settings_);
  if (serviceRead_ == nullptr || !serviceApplyFrom_ || server == nullptr) return;
  KeepUnchangedSettings(server->Settings(), *serviceRead_, *serviceApplyFrom_);
}

std::optional<FieldMark> SettingsChannels::SectionMark(const EngineSection& section) {
  if (read_ == nullptr) return std::nullopt;
  return ComputeFieldMark(section.kind, Model().store.SectionBytes(section),
                          {read_->SectionBytes(section), applyFrom_.SectionBytes(section)});
}

bool SettingsChannels::CommitSection(const EngineSection& section) {
  EngineDataStore& store = Model().store;
  const std::optional<FieldMark> mark = SectionMark(section);
  const auto bytes = store.SectionBytes(section);
  const bool sent = Commit(std::string(section.kind), bytes.data(), static_cast<int>(bytes.size()), 1,
                           mark ? &*mark : nullptr);
  if (mark) {
    // What the page wrote back as it read it is not its change.
    const auto before = applyFrom_.SectionBytes(section);
    std::vector<uint8_t> kept(before.begin(), before.end());
    TakeMarkedFields(*mark, store.SectionBytes(section), kept);
    store.ApplySection(section, kept);
  }
  return sent;
}

bool SettingsChannels::WriteServiceSettings() {
  if (Refused()) return false;
  result_.registryAsked = true;
  KeepUnchangedServiceSettings();
  const SettingsWrite write = qv::WriteServiceSettings(settings_);
  if (write.attempted) result_.registry = write.code;
  if (write.text.empty()) return true;
  Fail("service settings: " + WithoutPrefix(write.text, "Settings not saved: "));
  return false;
}

bool SettingsChannels::WriteFile(const std::filesystem::path& path, const std::string& contents) {
  if (Refused()) return false;
  std::string error;
  // Written below the data folder when it lies there (else below its own
  // folder): a link in place of a folder on the way is refused.
  AtomicFileOptions options;
  options.beneath = BeneathFolderFor(DataFolder().string(), path.string());
  if (WriteFileAtomically(path, contents, &error, std::move(options)) != AtomicFileStatus::kOk) {
    Fail(path.filename().string() + " could not be written" + (error.empty() ? "" : ": " + error));
    return false;
  }
  result_.files.push_back(path);
  return true;
}

bool SettingsChannels::RemoveFile(const std::filesystem::path& path) {
  if (Refused()) return false;
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) {
    Fail(path.filename().string() + " could not be removed: " + error.message());
    return false;
  }
  result_.files.push_back(path);
  return true;
}

void SettingsChannels::Message(std::string text, std::string caption) {
  if (services_ != nullptr && services_->messages != nullptr) {
    services_->messages->Show(text, caption, MessageButtons::kOk, MessageIcon::kError);
  }
  result_.messages.push_back(std::move(text));
}

void SettingsChannels::Post(int32_t group, int32_t command, int64_t data) {
  if (Refused()) return;
  result_.orders.push_back({group, command, data, nullptr});
}

void SettingsChannels::PostPayload(int32_t group, int32_t command, std::shared_ptr<void> payload) {
  if (Refused()) return;
  const auto data = static_cast<int64_t>(reinterpret_cast<std::intptr_t>(payload.get()));
  result_.orders.push_back({group, command, data, std::move(payload)});
}

}  // namespace qv
