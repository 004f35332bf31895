#include "console/settings/about_pages.h"

#include <utility>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/rich_text.h"
#include "common/base/text_tools.h"
#include "common/connectors/news_cache.h"
#include "common/connectors/xml_reader.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/build_stamp.h"
#include "console/tools/service_settings_access.h"

namespace qv {

namespace {

// The path of the maker's technical-information pages below "Web_Main".
constexpr const char* kTechnicalInformationPath = "/quorvantis server monitoring/technical-information/";

constexpr const char* kCredits[] = {
    "Qt 6, The Qt Company and the Qt Project",
    "libcurl, Daniel Stenberg and contributors",
    "net-snmp, the Net-SNMP project",
    "OpenLDAP, the OpenLDAP Foundation",
    "pugixml, Arseny Kapoulkine",
    "{fmt}, Victor Zverovich and contributors",
    "zlib, Jean-loup Gailly and Mark Adler",
};

std::string CutLink(const std::string& address) {
  return address.substr(0, Utf8PrefixLength(address, kLinkTextBytes));
}

std::string LatestCheckText(const ClientSetupData& settings) {
  if (settings.pollingDate.Value() == 0) return "";
  const auto date = settings.pollingDate.DateText();
  return date ? "Latest check: " + *date : "";
}

}  // namespace

std::string AboutLinkTarget(const ClientSetupData& settings, int tag) {
  switch (tag) {
    case 1:
      return CutLink(settings.webMain);
    case 3:
      return CutLink(settings.webMail);
    case 4:
      return CutLink(settings.webSupport);
    case 6: {
      if (settings.webMain.empty()) return "";
      const std::string path =
          TextTools::ReplaceAll(kTechnicalInformationPath, "/" + TextTools::ToLowerAscii(kProductTitle), "");
      return CutLink(settings.webMain + path);
    }
    default:
      return "";
  }
}

AboutTexts AboutPageTexts(const ClientSetupData& settings) {
  AboutTexts texts;
  texts.productName = kProductTitle;
  texts.picture = kProductTitle;
  texts.version = "Version " + std::to_string(kProgramVersionMajor) + "." + std::to_string(kProgramVersionMinor) +
                  " build " + std::to_string(kBuildNumber) + ". " + FormatTools::ReleaseStatusText(0, 0) +
                  ". Builddate: " + kBuildDate + "  ";
  texts.notice = "Quorvantis is made by its developers for the administrators who keep networks running.";
  std::string tech = std::string("The following technologies are partially used by ") + kProductTitle + "\r\n";
  const std::size_t last = std::size(kCredits) - 1;
  for (std::size_t i = 0; i < std::size(kCredits); ++i) {
    tech += std::string("   ") + kCredits[i] + (i == last ? "\r\n\r\n" : "\r\n");
  }
  tech += "Embedded Quorvantis Pro Service Engine, v2.95.257\r\n   (YDB rev3.8)\r\n\r\n";
  const std::string family = settings.LocalOSFamilyName();
  if (!family.empty()) tech += "Windows generation: " + family;
  texts.techUsage = std::move(tech);
  const std::pair<int, const char*> links[] = {
      {4, "Label70"}, {3, "Label76"}, {1, "Label78"}, {6, "Label23"}};
  for (const auto& [tag, control] : links) {
    AboutLink link;
    link.tag = tag;
    link.control = control;
    link.target = AboutLinkTarget(settings, tag);
    switch (tag) {
      case 4: link.caption = "Online support"; break;
      case 3: link.caption = settings.webMail.empty() ? "Support mail" : settings.webMail; break;
      case 1: link.caption = settings.webMain.empty() ? "Product website" : settings.webMain; break;
      default: link.caption = "Technical information"; break;
    }
    texts.links.push_back(std::move(link));
  }
  return texts;
}

OnlineForm LoadOnlineForm(ClientSetupData& settings) {
  OnlineForm form;
  if (RegistryServer* server = ServiceSettingsServer(settings)) {
    form.enable = server->Settings().kxoEnable;
    form.sync = server->Settings().kxoAllowSync;
  }
  form.softUpdate = settings.updateCheck;
  form.interval = settings.pollingInterval;
  form.latestCheck = LatestCheckText(settings);
  return form;
}

OnlineNews ShowOnlineNews(ClientSetupData& settings, bool latestOnly, RichTextSink& news,
                          const NewsFileFetches& fetched) {
  OnlineNews result;
  XMLReader reader(settings);
  // The news file is read as the cache holds it; fetching it is the update
  // check's.
  reader.SetTransfer([](const std::string&, const std::filesystem::path&, std::string* error) {
    if (error != nullptr) *error = "the settings window does not fetch the news file";
    return -1;
  });
  std::string notes;
  reader.GetReleaseNotes(kNewsKey, notes);
  result.releaseNotes = TextTools::ReplaceAll(notes, "_v", "\r\n\r\nv");
  settings.productKeys = {kNewsKey};
  // A further news file counts as downloaded once the page fetched it; one
  // not tried yet is noted for the page to fetch off this thread.
  reader.SetTransfer([&fetched, &result](const std::string& address, const std::filesystem::path&,
                                         std::string* error) {
    if (const auto found = fetched.find(address); found != fetched.end()) return found->second;
    result.unfetched.push_back(address);
    if (error != nullptr) *error = "not fetched yet";
    return -1;
  });
  result.newsAnswer = reader.ShowNews(settings.productKeys, latestOnly, news);
  return result;
}

NewsFileFetches FetchNewsFiles(const std::vector<std::string>& addresses, const std::filesystem::path& cacheFolder) {
  NewsFileFetches answers;
  for (const std::string& address : addresses) {
    if (answers.count(address) == 0) answers[address] = FetchNewsDocument(address, cacheFolder);
  }
  return answers;
}

OnlineCheck CheckOnlineNow(ClientSetupData& settings, std::optional<int> fetched, const Clock* clock) {
  OnlineCheck check;
  XMLReader reader(settings);
  reader.SetClock(clock);
  // The download happened off this thread: the reader's transfer answers
  // its result and never fetches here.
  const int answer = fetched.value_or(-1);
  reader.SetTransfer([answer](const std::string&, const std::filesystem::path&, std::string*) { return answer; });
  check.answer = reader.CheckForUpdate(kNewsKey, check.updateAvailable, check.title, check.message, true);
  if (check.answer < 0) {
    check.updateAvailable = false;
    check.title = kUpdateCheckCaption;
    check.message = kCheckFailedText;
    check.status = kCheckFailedText;
  } else {
    check.status = check.title + ": " + check.message;
  }
  check.latestCheck = LatestCheckText(settings);
  return check;
}

OnlineApply ApplyOnlinePage(ClientSetupData& settings, const OnlineForm& form) {
  OnlineApply result;
  if (RegistryServer* server = ServiceSettingsServer(settings)) {
    server->Settings().kxoEnable = form.enable;
    server->Settings().kxoAllowSync = form.sync;
  }
  settings.updateCheck = form.softUpdate;
  settings.pollingInterval = form.interval < 1 ? 1 : form.interval > 365 ? 365 : form.interval;
  settings.fetchBits |= 1;
  result.saved = settings.SaveSettings(false) == ClientSetupData::kDone;
  const SettingsWrite write = WriteServiceSettings(settings);
  result.written = write.attempted && write.code > 0;
  return result;
}

}  // namespace qv
