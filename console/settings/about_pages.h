// The "About" and "Quorvantis Tetherly" pages' rules, without widgets: the
// texts of the About page and its links, and the online page's switches,
// news and release notes.
//
// No product picture ships: the About page's picture shows the product
// name. A link opens its address through the main window ({0, 80} with the
// address, at most 255 bytes cut on a character boundary); an empty address
// (the default) disables its link. The page never waits for the network:
// the news file and the release notes come from the news cache (the main
// window's update check fetches the news file); the further news files the
// news file names are fetched off the user-interface thread
// (FetchNewsFiles), and the news is shown again with their items once they
// are in the cache. "Check now" fetches the news file off the thread as
// well and answers through CheckOnlineNow: a box only when an update
// exists, every outcome in the status text.
//
// One thread (the user-interface thread), except FetchNewsFiles.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class ClientSetupData;
class Clock;
class RichTextSink;

inline constexpr const char* kProductTitle = "Quorvantis Server Monitoring";
inline constexpr const char* kOnlinePageHint = "Quorvantis web connect";
inline constexpr const char* kAboutPageHint = "Product version, the technologies used and where to find support.";
inline constexpr const char* kNewsKey = "Quorvantis";
inline constexpr std::size_t kLinkTextBytes = 255;
// The main window's order that opens a link.
inline constexpr std::int32_t kOrderOpenLink = 80;
// The status texts of "Check now".
inline constexpr const char* kCheckingText = "Checking for updates...";
inline constexpr const char* kCheckFailedText = "Could not retrieve update information";
// The caption of the box that says a check failed.
inline constexpr const char* kUpdateCheckCaption = "Update check";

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

// The further news files fetched for the page: address -> the download's
// answer (1 in the cache, -1 failed).
using NewsFileFetches = std::map<std::string, int>;

// Filter_LatestClick: the release notes (each "_v" starting a paragraph)
// and the news of the one key, only the latest items when asked; the
// console's news keys become that key. The news file is read from the news
// cache; a further news file is read when `fetched` says it was fetched
// (with the online connection off none is), and is listed in `unfetched`
// when it has not been tried yet.
struct OnlineNews {
  std::string releaseNotes;
  int newsAnswer = 0;  // XMLReader::ShowNews's answer
  std::vector<std::string> unfetched;
};
OnlineNews ShowOnlineNews(ClientSetupData& settings, bool latestOnly, RichTextSink& news,
                          const NewsFileFetches& fetched = {});
// Fetches each address into `cacheFolder`. Touches only files and the
// network: safe on any thread; blocks for the transfers.
NewsFileFetches FetchNewsFiles(const std::vector<std::string>& addresses, const std::filesystem::path& cacheFolder);

// "Check now": the update check, forced, answered from the news cache.
// `fetched` is the answer of the news file's download made off this thread
// (FetchNewsDocument of XMLDoc + "kxsoftware.xml"); none when nothing was
// fetched (the online connection is off). The polling date moves to the
// clock's now (the system clock when null) unless the download failed.
struct OnlineCheck {
  int answer = 0;  // XMLReader::CheckForUpdate's answer
  bool updateAvailable = false;
  // The box that answers the check: caption and text.
  std::string title;
  std::string message;
  // The status text, for every outcome.
  std::string status;
  // "Latest check: yyyy-mm-dd" after the check, or empty.
  std::string latestCheck;
};
OnlineCheck CheckOnlineNow(ClientSetupData& settings, std::optional<int> fetched, const Clock* clock);

struct OnlineApply {
  bool saved = false;       // the console settings were saved
  bool written = false;     // the service settings were written to "\Commit"
};
// Apply of the online page.
OnlineApply ApplyOnlinePage(ClientSetupData& settings, const OnlineForm& form);

}  // namespace qv
