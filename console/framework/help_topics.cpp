#include "console/framework/help_topics.h"

#include <array>
#include <string>

namespace qv {
namespace {

constexpr std::array<HelpTopicInfo, 22> kTopics = {{
    {HelpTopic::kDefault, "default", "Main window (Help)"},
    {HelpTopic::kStart, "start", "Main window (Getting started)"},
    {HelpTopic::kDevice, "device", "Device information"},
    {HelpTopic::kUser, "user", "User information"},
    {HelpTopic::kVisual, "visual", "Graphs"},
    {HelpTopic::kDataAnalysis, "dataanalysis", "Data analysis"},
    {HelpTopic::kDomain, "domain", "Domains"},
    {HelpTopic::kDeviceList, "devicelist", "Device lists"},
    {HelpTopic::kDetails, "details", "Details"},
    {HelpTopic::kAddress, "address", "Address tracker"},
    {HelpTopic::kMonitor, "monitor", "Monitor wizard"},
    {HelpTopic::kResponse, "response", "Response wizard"},
    {HelpTopic::kFind, "find", "Network search"},
    {HelpTopic::kTools, "tools", "Network tools"},
    {HelpTopic::kNotifications, "notifications", "Notification centre"},
    {HelpTopic::kPortEditor, "porteditor", "TCP port editor"},
    {HelpTopic::kPingPort, "pingport", "Ping and port scan"},
    {HelpTopic::kSnmp, "snmp", "SNMP browser"},
    {HelpTopic::kWmi, "wmi", "WMI browser"},
    {HelpTopic::kPref, "pref", "Settings"},
    {HelpTopic::kSetupWizard, "setupwizard", "Setup wizard"},
    {HelpTopic::kReport, "report", "Domain report"},
}};

// The table is indexed by the enumeration: each entry sits at its value.
constexpr bool InEnumerationOrder() {
  for (std::size_t i = 0; i < kTopics.size(); ++i) {
    if (static_cast<std::size_t>(kTopics[i].topic) != i) return false;
  }
  return true;
}
static_assert(InEnumerationOrder());
static_assert(static_cast<std::size_t>(HelpTopic::kReport) + 1 == kTopics.size());

}  // namespace

std::span<const HelpTopicInfo> HelpTopics() { return kTopics; }

std::string_view HelpPageName(HelpTopic topic) { return kTopics.at(static_cast<std::size_t>(topic)).page; }

std::filesystem::path HelpPagePath(const std::filesystem::path& programFolder, HelpTopic topic) {
  return programFolder / "help" / (std::string(HelpPageName(topic)) + ".htm");
}

}  // namespace qv
