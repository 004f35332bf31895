#include "console/settings/advanced_options_page.h"

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/settings/service_settings.h"
#include "console/settings/engine_block.h"
#include "console/settings/settings_channels.h"

namespace qv {
namespace {

// The boxes that are a bit of option word 1 as they show it.
struct OptionBox {
  const char* control;
  uint32_t bit;
};
constexpr OptionBox kOptionBoxes[] = {
    {"Engine_LocalDomain", kEngineOptionLimitToOwnDomain},
    {"FixUserDetect", kEngineOptionUserDetectionFix},
    {"ThreadPreprocess", kEngineOptionMultithreadedPreprocessing},
    {"Engine_NoInstalled", kEngineOptionNoInstalledSoftware},
    {"IgnoreGhost", kEngineOptionIgnoreGhostUsers},
};

}  // namespace

AdvancedOptionsPage::AdvancedOptionsPage()
    : SettingsPage(kTag, "_Advanced options", "Advanced engine options", SettingsPageKind::kService) {
  Add(CheckControl("Engine_LocalDomain", "Limit scan to machine-domain", false));
  Add({.name = "LocDom", .caption = "Machine domain", .kind = SettingsControlKind::kLabel});
  Add(CheckControl("FixUserDetect", "User detection fix (Windows NT/2000 only)   (recommended)", true));
  Add(CheckControl("ThreadPreprocess", "Multithreaded preprocessing", true));
  Add(CheckControl("Engine_UserSession",
                   "Monitor the number of User sessions (Note: Server audit must also be enabled)", false));
  Add(CheckControl("PreferIPv6", "Prefer IPv6 over IPv4", false));
  Add(CheckControl("Engine_NoInstalled", "Disable scanning for installed programs", true));
  Add(CheckControl("IgnoreGhost", "Ignore 'ghost' users on Windows NT4  (recommended)", true));
  Add(CheckControl("DetectLANman", "Use LAN manager to detect computers and servers", true));
  Add(NumberControl("ICMP_Timeout", "Timeout (ms)", 0, 4095, 1)).box = "TCP and Ping settings";
  Add(NumberControl("ICMP_RetryNet", "Network Devices", 0, 7, 1)).box = "Retries";
  Add(NumberControl("ICMP_RetryPC", "Computers", 0, 7, 1)).box = "Retries";
  Add(NumberControl("CPU_Threads", "Concurrent worker threads", 1, 128, 4)).box = "Worker threads";
  Add(NumberControl("WorkerTime", "Worker thread timeout (sec)", 1, 3599, 60)).box = "Worker threads";
  Add(CheckControl("CriticalRecovery",
                   "Allow recover from critical database stops (Require that backup is enabled and set)", true));
  SettingsControl& errors = Add(CheckControl("KXO_Error", "Submit errors to KX Software", true));
  errors.visible = false;
}

void AdvancedOptionsPage::DoLoad(SettingsChannels& channels) {
  const EngineDataStore& store = channels.Model().store;
  const ServiceSettings* service = ServiceSettingsOf(channels);
  const ServiceSettings defaults;
  if (service == nullptr) service = &defaults;
  for (const OptionBox& box : kOptionBoxes) SetChecked(box.control, (store.engineOptions & box.bit) != 0);
  SetChecked("PreferIPv6", (store.engineOptions & kEngineOptionPreferIPv4) == 0);
  SetChecked("Engine_UserSession", false);
  SetChecked("DetectLANman", (store.discoveryOptions & kDiscoveryLanManager) != 0);
  SetNumber("ICMP_Timeout", store.probeTimeoutMs);
  SetNumber("ICMP_RetryNet", store.pingRetriesNetworkDevices);
  SetNumber("ICMP_RetryPC", store.pingRetriesComputers);
  SetNumber("CPU_Threads", store.workerThreadLimit);
  SetNumber("WorkerTime", service->workerTimeSec);
  SetChecked("CriticalRecovery", service->backupEnableCriticalRecovery);
  // The hidden box carries the stored switch, so that applying this page
  // keeps what the online page set.
  SetChecked("KXO_Error", service->kxoEnable);
  SetText("LocDom", "(" + ReadFixedText(store.engineDomain) + ")");
}

void AdvancedOptionsPage::DoApply(SettingsChannels& channels) {
  EngineDataStore& store = channels.Model().store;
  SetOptionBit(store.discoveryOptions, kDiscoveryLanManager, Checked("DetectLANman"));
  if (ServiceSettings* service = ServiceSettingsOf(channels)) {
    service->kxoEnable = Checked("KXO_Error");
    service->backupEnableCriticalRecovery = Checked("CriticalRecovery");
    service->workerTimeSec = static_cast<int32_t>(Number("WorkerTime"));
  }
  for (const OptionBox& box : kOptionBoxes) SetOptionBit(store.engineOptions, box.bit, Checked(box.control));
  SetOptionBit(store.engineOptions, kEngineOptionMonitorUserSessions, false);
  SetOptionBit(store.engineOptions, kEngineOptionPreferIPv4, !Checked("PreferIPv6"));
  store.workerThreadLimit = static_cast<uint32_t>(Number("CPU_Threads"));
  store.probeTimeoutMs = static_cast<uint32_t>(Number("ICMP_Timeout"));
  store.pingRetriesComputers = static_cast<uint8_t>(Number("ICMP_RetryPC"));
  store.pingRetriesNetworkDevices = static_cast<uint8_t>(Number("ICMP_RetryNet"));
  CommitEngineSection(channels, kEngineSection);
  channels.WriteServiceSettings();
}

std::unique_ptr<SettingsPage> MakeAdvancedOptionsPage() { return std::make_unique<AdvancedOptionsPage>(); }

}  // namespace qv
