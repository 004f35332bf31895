#include "console/settings/log_settings_page.h"

#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/engine_block.h"
#include "console/settings/settings_channels.h"

namespace qv {

LogSettingsPage::LogSettingsPage() : SettingsPage(kTag, "_Log settings", "", SettingsPageKind::kService) {
  Add(CheckControl("Log_File", "Enable service log file (*.log)", false)).box = "Service log";
  Add(CheckControl("Log_AddTime", "Add time stamp for each log entry", true)).box = "Service log";
  Add(NumberControl("Log_Level", "Log level", 1, 9, 3)).box = "Service log";
  Add({.name = "JvImgBtn2", .caption = "Open service log", .kind = SettingsControlKind::kButton, .box = "Service log"});
  Add(CheckControl("Log_Event", "Enable event log (_events.csv)", true)).box = "Event logs";
  Add(CheckControl("PerDeviceLog", "Enable per-device folders and logging (Events.csv in device specific folder)",
                   true))
      .box = "Event logs";
  Add({.name = "JvImgBtn3", .caption = "Open event log", .kind = SettingsControlKind::kButton, .box = "Event logs"});
}

void LogSettingsPage::DoLoad(SettingsChannels& channels) {
  const EngineDataStore& store = channels.Model().store;
  SetChecked("Log_File", (store.engineOptions & kEngineOptionServiceLog) != 0);
  SetChecked("Log_AddTime", (store.engineOptions & kEngineOptionLogTimeStamps) != 0);
  SetNumber("Log_Level", store.logLevel);
  SetChecked("Log_Event", (store.engineOptions & kEngineOptionEventFile) != 0);
  SetChecked("PerDeviceLog", (store.engineOptions & kEngineOptionPerNodeFolders) != 0);
  Follow();
}

void LogSettingsPage::Follow() {
  At("Log_AddTime").enabled = Checked("Log_File");
  At("Log_Level").enabled = Checked("Log_File");
  At("PerDeviceLog").enabled = Checked("Log_Event");
}

void LogSettingsPage::Changed(const SettingsControl&, SettingsChannels*) { Follow(); }

bool LogSettingsPage::Press(std::string_view button, SettingsChannels& channels) {
  if (button != "JvImgBtn2" && button != "JvImgBtn3") return false;
  channels.Post(0, button == "JvImgBtn2" ? 20 : 21);
  return true;
}

void LogSettingsPage::DoApply(SettingsChannels& channels) {
  EngineDataStore& store = channels.Model().store;
  SetOptionBit(store.engineOptions, kEngineOptionServiceLog, Checked("Log_File"));
  store.logLevel = static_cast<uint8_t>(Number("Log_Level"));
  SetOptionBit(store.engineOptions, kEngineOptionLogTimeStamps, Checked("Log_AddTime"));
  SetOptionBit(store.engineOptions, kEngineOptionEventFile, Checked("Log_Event"));
  SetOptionBit(store.engineOptions, kEngineOptionPerNodeFolders, Checked("PerDeviceLog"));
  CommitEngineSection(channels, kEngineSection);
  channels.WriteServiceSettings();
}

std::unique_ptr<SettingsPage> MakeLogSettingsPage() { return std::make_unique<LogSettingsPage>(); }

}  // namespace qv
