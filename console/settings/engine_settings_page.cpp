#include "console/settings/engine_settings_page.h"

#include "common/model/engine_data.h"
#include "common/settings/service_settings.h"
#include "console/settings/engine_block.h"
#include "console/settings/login_choices.h"
#include "console/settings/settings_channels.h"

namespace qv {

EngineSettingsPage::EngineSettingsPage()
    : SettingsPage(kTag, "_Settings", "Scan interval, logging levels and statistics setup",
                   SettingsPageKind::kService) {
  Add(NumberControl("Scan_Sleep", "Idle time between scan cycles", 1, 45, 5)).box = "Scan interval";
  constexpr const char* kConnectBox = "Connect as (Default login credentials on remote devices)";
  Add({.name = "EngineConnect", .kind = SettingsControlKind::kChoice, .box = kConnectBox});
  Add(NoteControl("EngineConnectNote",
                  "This will apply to all domains, unless another login is specified for the domain.", kConnectBox));
  Add(NumberControl("EngineTimeOut", "Suspend scan if idle for (minutes)", 2, 1440, 5)).box = "Watchdog";
  SettingsControl& log = Add(CheckControl("WatchDogLog", "Watchdog log enabled (see techdoc #1)", false));
  log.enabled = false;
  log.box = "Watchdog";
  Add(CheckControl("Statistics", "Collect trend information", false));
}

void EngineSettingsPage::DoLoad(SettingsChannels& channels) {
  const EngineData& model = channels.Model();
  const ServiceSettings* service = ServiceSettingsOf(channels);
  const ServiceSettings defaults;
  if (service == nullptr) service = &defaults;
  SetNumber("Scan_Sleep", model.store.idleMinutes);
  SetNumber("EngineTimeOut", service->engineTimeOut);
  SetChecked("WatchDogLog", service->engineLog);
  SetChecked("Statistics", (model.store.engineOptions & kEngineOptionTrendInformation) != 0);
  storedLogin_ = model.store.defaultLoginId;
  FillLogins(channels, storedLogin_);
}

void EngineSettingsPage::FillLogins(SettingsChannels& channels, int64_t id) {
  SettingsControl& connect = At("EngineConnect");
  if (!FillLoginChoices(connect, channels.Model(), id, "[Service settings]")) {
    channels.ShowStatus(MissingLoginText("Connect as", id), true);
  }
}

void EngineSettingsPage::ModelTakenOver(SettingsChannels& channels) {
  // The logins may have changed: the list follows them, still choosing the
  // login the user chose (or the stored one).
  if (Loaded()) FillLogins(channels, ChosenId(At("EngineConnect")).value_or(storedLogin_));
}

void EngineSettingsPage::DoApply(SettingsChannels& channels) {
  EngineDataStore& store = channels.Model().store;
  store.idleMinutes = static_cast<uint32_t>(Number("Scan_Sleep"));
  if (ServiceSettings* service = ServiceSettingsOf(channels)) {
    service->engineTimeOut = static_cast<int32_t>(Number("EngineTimeOut"));
  }
  SetOptionBit(store.engineOptions, kEngineOptionTrendInformation, Checked("Statistics"));
  // With no entry chosen the stored login stays.
  if (const std::optional<int64_t> login = ChosenId(At("EngineConnect"))) {
    store.defaultLoginId = static_cast<int32_t>(*login);
  }
  CommitEngineSection(channels, kEngineSection);
  channels.WriteServiceSettings();
  if (channels.Posts()) channels.Post(0, 32766);
}

std::unique_ptr<SettingsPage> MakeEngineSettingsPage() { return std::make_unique<EngineSettingsPage>(); }

}  // namespace qv
