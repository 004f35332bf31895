// NewsSettings: what the news and port-list reader (xml_reader.h) reads and
// writes of the console's settings. The console's settings object implements
// it; tests and qvdiag give it a plain implementation (PlainNewsSettings).
//
// The values:
//  - the program folder, where a copy of the news file may ship with the
//    program (read only);
//  - the base address of the news file ("XMLDoc"; no built-in value, empty
//    means nothing is fetched);
//  - the days between two update checks that fetch the news file again
//    (the console backs it with its "KXO_PollingInterval" setting, default 7);
//  - the moment of the last fetch ("KXO_PollingDate"), set by the update
//    check;
//  - the release of the port-name list imported last ("KXO_SyncPort",
//    default 1);
//  - the product keys whose news the news page shows ("KXO_Conn", default
//    "Quorvantis", "Pelmorik");
//  - whether the online connection to the maker's service is on (the
//    service setting "KXO_Enable"): when it is off nothing is fetched;
//  - the six links to the maker's pages, set by the update check from the
//    news file and kept in memory only;
//  - the mounted model, whose TCP port-name table the port-list import
//    fills (null when nothing is mounted).
//
// Thread-safety: none. The reader and the settings object live on the
// console's user-interface thread.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/date_time.h"

namespace qv {

class EngineData;

// The six links of the maker's pages.
enum class NewsLink { kMain = 0, kBugs, kHelp, kSupport, kMail, kOrder };
inline constexpr int kNewsLinkCount = 6;

class NewsSettings {
 public:
  virtual ~NewsSettings() = default;

  virtual std::filesystem::path ProgramFolder() const = 0;
  virtual std::string XMLDoc() const = 0;
  virtual int UpdateIntervalDays() const = 0;
  virtual DateTime KXO_PollingDate() const = 0;
  virtual void SetKXO_PollingDate(DateTime value) = 0;
  virtual int KXO_SyncPort() const = 0;
  virtual void SetKXO_SyncPort(int release) = 0;
  virtual std::vector<std::string> KXO_Conn() const = 0;
  virtual bool OnlineConnectionEnabled() const = 0;
  virtual std::string Link(NewsLink link) const = 0;
  virtual void SetLink(NewsLink link, std::string address) = 0;
  virtual EngineData* Model() const = 0;

  // A date as the user's short date format writes it; "yyyy-mm-dd" unless
  // the console knows better.
  virtual std::string ShortDateText(DateTime date) const { return date.DateText().value_or(std::string()); }
};

// The settings as plain values with the console's defaults.
class PlainNewsSettings : public NewsSettings {
 public:
  std::filesystem::path programFolder;
  std::string xmlDoc;
  int updateIntervalDays = 7;
  DateTime pollingDate;
  int syncPort = 1;
  std::vector<std::string> conn{"Quorvantis", "Pelmorik"};
  bool onlineEnabled = true;
  std::array<std::string, kNewsLinkCount> links;
  EngineData* model = nullptr;

  std::filesystem::path ProgramFolder() const override { return programFolder; }
  std::string XMLDoc() const override { return xmlDoc; }
  int UpdateIntervalDays() const override { return updateIntervalDays; }
  DateTime KXO_PollingDate() const override { return pollingDate; }
  void SetKXO_PollingDate(DateTime value) override { pollingDate = value; }
  int KXO_SyncPort() const override { return syncPort; }
  void SetKXO_SyncPort(int release) override { syncPort = release; }
  std::vector<std::string> KXO_Conn() const override { return conn; }
  bool OnlineConnectionEnabled() const override { return onlineEnabled; }
  std::string Link(NewsLink link) const override { return links[static_cast<std::size_t>(link)]; }
  void SetLink(NewsLink link, std::string address) override {
    links[static_cast<std::size_t>(link)] = std::move(address);
  }
  EngineData* Model() const override { return model; }
};

}  // namespace qv
