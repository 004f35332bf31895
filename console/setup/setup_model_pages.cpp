#include "console/setup/setup_model_pages.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "console/settings/advanced_options_page.h"
#include "console/settings/discovery_page.h"
#include "console/settings/engine_settings_page.h"
#include "console/settings/log_settings_page.h"
#include "console/settings/settings_channels.h"
#include "console/settings/settings_pages.h"
#include "console/tools/change_refusals.h"

namespace qv {

bool ModelSetupPages::ApplySetupPages(const SetupEngineValues& values, std::string& reason) {
  const auto on = [](bool flag) { return std::string(flag ? "1" : "0"); };
  struct PageValues {
    int32_t tag;
    std::vector<std::pair<const char*, std::string>> controls;
  };
  const PageValues pages[] = {
      {EngineSettingsPage::kTag, {{"Scan_Sleep", std::to_string(values.scanSleep)}}},
      {LogSettingsPage::kTag, {{"Log_Event", on(values.perDeviceLog)}, {"PerDeviceLog", on(values.perDeviceLog)}}},
      {DiscoveryPage::kTag, {{"Discover_HOSTS", on(values.checkHosts)}}},
      {AdvancedOptionsPage::kTag, {{"PreferIPv6", on(values.preferIPv6)}}},
  };
  // The hidden instance: no kind entry, so no orders and no dialogs.
  SettingsChannels channels(client_, false);
  for (const PageValues& entry : pages) {
    std::unique_ptr<SettingsPage> page = MakeSettingsPage(entry.tag);
    channels.Reset();
    page->Load(channels);
    for (const auto& [control, value] : entry.controls) {
      if (!page->Set(control, value, &channels)) {
        reason = "page " + page->Caption() + ": " + control + " does not take " + value;
        return false;
      }
    }
    channels.Reset();
    page->Apply(channels);
    const SettingsApplyResult& result = channels.Result();
    if (!result.refused.empty()) {
      reason = "page " + page->Caption() + ": " + result.refused;
      return false;
    }
    for (const SettingsCommitOutcome& commit : result.commits) {
      if (commit.result >= 0) continue;
      // The channels took the reason the model reported for this refusal
      // (so that the main window does not say it again) into its failure
      // "<kind>: <reason>"; the code's own text where none was reported.
      const std::string said = commit.kind + ": ";
      const auto failure = std::find_if(result.failures.begin(), result.failures.end(),
                                        [&](const std::string& text) { return text.starts_with(said); });
      reason = "page " + page->Caption() + ", commit " + commit.kind + ": " +
               (failure != result.failures.end() ? "Not committed: " + failure->substr(said.size())
                                                 : CommitRefusalText(commit.result));
      return false;
    }
  }
  return true;
}

}  // namespace qv
