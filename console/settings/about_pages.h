// The "About" and "Quorvantis Tetherly" pages' rules, without widgets: the
// texts of the About page and its links, and the online page's switches,
// news and release notes.
//
// No product picture ships: the About page's picture shows the product
// name. A link opens its address through the main window ({0, 80} with the
// address, at most 255 bytes cut on a character boundary); an empty address
// (the default) disables its link. News and release notes come from the
// news cache only: the page's reader fetches nothing, so the page never
// waits for the network. "Check now" leaves the check to the main window's
// worker ({0, 71}).
//
// One thread (the user-interface thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class ClientSetupData;
class RichTextSink;

inline constexpr const char* kProductTitle = "Quorvantis Server Monitoring";
inline constexpr const char* kOnlinePageHint = "Quorvantis web connect";
inline constexpr const char* kAboutPageHint = "Product version, the technologies used and where to find support.";
inline constexpr const char* kNewsKey = "Quorvantis";
inline constexpr std::size_t kLinkTextBytes = 255;
// The main window's orders of these pages.
inline constexpr std::int32_t kOrderOpenLink = 80;
inline constexpr std::int32_t kOrderCheckForUpdate = 71;

struct AboutLink {
  int tag = 0;
  std::string control;
  std::string caption;
  std::string target;  // what the order carries; empty: the link is disabled
};

struct AboutTexts {
  std::string productName;
  std::string version;   // ends in two blanks
  std::string notice;    // the maker's line
  std::string techUsage;
  std::string picture;   // the text the picture shows
  std::vector<AboutLink> links;
};
AboutTexts AboutPageTexts(const ClientSetupData& settings);
// The address a link of the tag opens, cut to 255 bytes on a character
// boundary; empty for an unknown tag or an empty setting.
std::string AboutLinkTarget(const ClientSetupData& settings, int tag);

struct OnlineForm {
  bool enable = true;      // "KXO_Enable" (service setting)
  bool softUpdate = true;  // "KXO_Update" (console setting)
  int interval = 7;        // "KXO_PollingInterval" (days, 1 to 365)
  bool sync = true;        // "KXO_AllowSync" (service setting)
  std::string latestCheck; // "Latest check: yyyy-mm-dd", or empty
};
OnlineForm LoadOnlineForm(ClientSetupData& settings);

// Filter_LatestClick: the release notes (each "_v" starting a paragraph)
// and the news of the one key, only the latest items when asked; the
// console's news keys become that key. Read from the news cache only.
struct OnlineNews {
  std::string releaseNotes;
  int newsAnswer = 0;  // XMLReader::ShowNews's answer
};
OnlineNews ShowOnlineNews(ClientSetupData& settings, bool latestOnly, RichTextSink& news);

struct OnlineApply {
  bool saved = false;       // the console settings were saved
  bool written = false;     // the service settings were written to "\Commit"
};
// Apply of the online page.
OnlineApply ApplyOnlinePage(ClientSetupData& settings, const OnlineForm& form);

}  // namespace qv
