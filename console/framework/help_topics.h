// HelpTopic: every help page the console can open. A window names its page
// by this enumeration, never by a text, so the table below is the whole set
// of pages the console can ask for: one per window kind (the main window has
// two, its "Help" and "Getting started"). The pages are HTML files
// "help/<name>.htm" in the program folder; they live in console/help in the
// tree and the build copies that folder beside the console.
//
// Constant data; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace qv {

enum class HelpTopic : std::uint8_t {
  kDefault,        // main window, Help > Help
  kStart,          // main window, Help > Getting started
  kDevice,         // device information window
  kUser,           // user information window
  kVisual,         // graph window
  kDataAnalysis,   // data analysis window
  kDomain,         // domain settings window
  kDeviceList,     // device list window
  kDetails,        // detail list window
  kAddress,        // address tracker
  kMonitor,        // monitor wizard and editor
  kResponse,       // response wizard and editor
  kFind,           // network search
  kTools,          // network tools
  kNotifications,  // notification centre
  kPortEditor,     // TCP port editor
  kPingPort,       // ping and port scan
  kSnmp,           // SNMP browser
  kWmi,            // WMI browser
  kPref,           // settings window
  kSetupWizard,    // setup wizard
  kReport,         // domain report
};

struct HelpTopicInfo {
  HelpTopic topic;
  std::string_view page;    // the file name without ".htm"
  std::string_view window;  // the window that opens it, as the user knows it
};

// Every topic, in the order of the enumeration.
std::span<const HelpTopicInfo> HelpTopics();

// The page name of a topic ("pingport").
std::string_view HelpPageName(HelpTopic topic);

// programFolder/help/<page>.htm.
std::filesystem::path HelpPagePath(const std::filesystem::path& programFolder, HelpTopic topic);

}  // namespace qv
