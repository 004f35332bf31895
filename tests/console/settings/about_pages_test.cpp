#include "console/settings/about_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "common/connectors/news_cache.h"
#include "common/settings/registry_server.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/console_services.h"
#include "console/settings/build_stamp.h"
#include "console/settings/security_settings_pages.h"
#include "console/settings/settings_channels.h"
#include "console/tools/service_settings_access.h"
#include "tests/console/settings/security_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/http_test_server.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_rich_text.h"

namespace qv::test {
namespace {

class AboutPagesTest : public SecurityFixture {};

TEST(BuildStampTest, BuildDateIsARealDateOfThisBuild) {
  const std::string date = kBuildDate;
  ASSERT_TRUE(std::regex_match(date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << date;
  EXPECT_NE(date, "2015-09-04");
  const int year = std::stoi(date.substr(0, 4));
  const int month = std::stoi(date.substr(5, 2));
  const int day = std::stoi(date.substr(8, 2));
  EXPECT_GE(year, 2024) << date;
  EXPECT_TRUE(month >= 1 && month <= 12) << date;
  EXPECT_TRUE(day >= 1 && day <= 31) << date;
  EXPECT_GT(kBuildNumber, 0);
}

TEST_F(AboutPagesTest, AboutTextsAndLinks) {
  MountDatabase();
  const AboutTexts empty = AboutPageTexts(*settings);
  EXPECT_EQ(empty.productName, "Quorvantis Server Monitoring");
  // The build date and number are the build's own, not fixed texts.
  EXPECT_EQ(empty.version, "Version 7.21 build " + std::to_string(kBuildNumber) + ". Final. Builddate: " +
                               std::string(kBuildDate) + "  ");
  EXPECT_EQ(empty.picture, "Quorvantis Server Monitoring");
  EXPECT_EQ(empty.techUsage.rfind("The following technologies are partially used by Quorvantis Server "
                                  "Monitoring\r\n   Qt 6",
                                  0),
            0u);
  for (const char* credit : {"Qt", "libcurl", "net-snmp", "OpenLDAP", "pugixml", "{fmt}", "zlib"}) {
    EXPECT_NE(empty.techUsage.find(credit), std::string::npos) << credit;
  }
  EXPECT_NE(empty.techUsage.find("zlib, Jean-loup Gailly and Mark Adler\r\n\r\nEmbedded Quorvantis Pro Service "
                                 "Engine, v2.95.257\r\n   (YDB rev3.8)\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(empty.techUsage.find("Windows generation"), std::string::npos);
  // Without addresses (the default) every link is disabled.
  ASSERT_EQ(empty.links.size(), 4u);
  for (const AboutLink& link : empty.links) EXPECT_EQ(link.target, "") << link.caption;

  settings->webMain = "https://quorvantis.example";
  settings->webMail = "mailto:support@quorvantis.example";
  settings->webSupport = std::string(300, 'x');
  EXPECT_EQ(AboutLinkTarget(*settings, 1), "https://quorvantis.example");
  EXPECT_EQ(AboutLinkTarget(*settings, 3), "mailto:support@quorvantis.example");
  EXPECT_EQ(AboutLinkTarget(*settings, 4).size(), 255u);
  EXPECT_EQ(AboutLinkTarget(*settings, 6), "https://quorvantis.example/technical-information/");
  EXPECT_EQ(AboutLinkTarget(*settings, 2), "");
  // The cut never splits a character.
  settings->webSupport = std::string(254, 'x') + "\xC3\xA9";
  EXPECT_EQ(AboutLinkTarget(*settings, 4), std::string(254, 'x'));
}

TEST_F(AboutPagesTest, OnlineSwitchesLoadAndApply) {
  MountWritable();
  settings->pollingDate = *DateTime::FromCivil({2026, 2, 3, 10, 0});
  OnlineForm form = LoadOnlineForm(*settings);
  EXPECT_TRUE(form.enable);
  EXPECT_EQ(form.interval, 7);
  EXPECT_EQ(form.latestCheck, "Latest check: 2026-02-03");
  form.enable = false;
  form.sync = false;
  form.interval = 30;
  form.softUpdate = false;
  settings->fetchBits = 0;
  const OnlineApply applied = ApplyOnlinePage(*settings, form);
  EXPECT_TRUE(applied.saved);
  EXPECT_TRUE(applied.written);
  EXPECT_EQ(settings->pollingInterval, 30);
  EXPECT_FALSE(settings->updateCheck);
  EXPECT_EQ(settings->fetchBits & 1, 1);
  EXPECT_FALSE(settings->OnlineConnectionEnabled()) << "the console no longer fetches the news file";
  RegistrySettingsAdapter fresh(".");
  ASSERT_GT(fresh.Run(true), 0);
  EXPECT_FALSE(fresh.Server().Settings().kxoEnable);
  EXPECT_FALSE(fresh.Server().Settings().kxoAllowSync);
}

// News and notes come from the cache only; the page fetches nothing.
TEST_F(AboutPagesTest, NewsAndReleaseNotesComeFromTheCache) {
  MountWritable();
  const std::filesystem::path cache = NewsCacheFolder();
  std::filesystem::create_directories(cache);
  std::ofstream(cache / "kxsoftware.xml")
      << "<?xml version=\"1.0\"?><kxsoftware><Quorvantis><ReleaseNotes>_v2.95 first_v2.94 second</ReleaseNotes>"
         "<News><Date>46000</Date><Headline>Hello</Headline><Text>News text</Text></News></Quorvantis></kxsoftware>";
  RecordingRichTextSink news;
  const OnlineNews shown = ShowOnlineNews(*settings, true, news);
  EXPECT_EQ(shown.releaseNotes, "\r\n\r\nv2.95 first\r\n\r\nv2.94 second");
  EXPECT_EQ(shown.newsAnswer, 1);
  EXPECT_EQ(settings->productKeys, std::vector<std::string>{"Quorvantis"});

  std::filesystem::remove(cache / "kxsoftware.xml");
  settings->xmlDoc = "http://127.0.0.1:9/";  // nothing may be fetched from it
  RecordingRichTextSink none;
  const OnlineNews missing = ShowOnlineNews(*settings, true, none);
  EXPECT_EQ(missing.releaseNotes, "");
  EXPECT_EQ(missing.newsAnswer, -1);
}

// The user-interface thread's queue for the online page's workers: they
// post, the test runs what they posted.
class OnlinePageCallQueue {
 public:
  std::function<void(std::function<void()>)> Poster() {
    return [this](std::function<void()> call) {
      const std::lock_guard<std::mutex> hold(mutex_);
      calls_.push_back(std::move(call));
    };
  }
  // Waits (20 s at most) for one posted call and runs it.
  bool RunNext() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::function<void()> call;
    while (!call) {
      {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (!calls_.empty()) {
          call = std::move(calls_.front());
          calls_.pop_front();
        }
      }
      if (call) break;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    call();
    return true;
  }
  size_t Size() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return calls_.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

class OnlinePageTest : public AboutPagesTest {
 protected:
  void SetUp() override {
    AboutPagesTest::SetUp();
    server.Route("/news/extra.xml", {200, kExtraNews, {}, false});
    server.Route("/new/kxsoftware.xml", {200, NewsFile(7, 22), {}, false});
    server.Route("/same/kxsoftware.xml", {200, NewsFile(7, 21), {}, false});
    ASSERT_TRUE(server.Start());
    services.messages = &messages;
    services.clock = &clock;
    services.post = queue.Poster();
  }

  static constexpr const char* kExtraNews =
      "<NewsList><News><Date>46001</Date><Headline>Extra one</Headline><Text>First extra.</Text></News>"
      "<news><Headline>not exactly News</Headline></news>"
      "<News><Date>46002</Date><Headline>Extra two</Headline><Text>Second extra.</Text></News></NewsList>";

  // The news file with the release, whose further news file is the
  // server's extra.xml.
  std::string NewsFile(int major, int minor) {
    return "<?xml version=\"1.0\"?><kxsoftware><Quorvantis><News><Date>46000</Date><Headline>Main news</Headline>"
           "<Text>Main text</Text></News><NewsFile>" +
           server.Url("/news/extra.xml") + "</NewsFile><ReleaseNotes>_v7.22 notes</ReleaseNotes><VersionMajor>" +
           std::to_string(major) + "</VersionMajor><VersionMinor>" + std::to_string(minor) +
           "</VersionMinor></Quorvantis></kxsoftware>";
  }
  void CacheNewsFile(int major, int minor) {
    std::filesystem::create_directories(NewsCacheFolder());
    std::ofstream(NewsCacheFolder() / "kxsoftware.xml") << NewsFile(major, minor);
  }
  void SetOnline(bool on) {
    RegistryServer* service = ServiceSettingsServer(*settings);
    ASSERT_NE(service, nullptr);
    service->Settings().kxoEnable = on;
    ASSERT_EQ(settings->OnlineConnectionEnabled(), on);
  }
  int Requests(const std::string& path) {
    int n = 0;
    for (const std::string& request : server.Requests()) n += request.starts_with(path) ? 1 : 0;
    return n;
  }
  static bool Shows(const SettingsPage& page, const std::string& line) {
    const std::vector<std::string>& lines = page.Control("NewsBox")->choices;
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  HttpTestServer server;
  OnlinePageCallQueue queue;
  RecordingMessages messages;
  ManualClock clock{DateTime(46100.25)};
  ConsoleServices services;
};

TEST_F(OnlinePageTest, FurtherNewsFilesAreFetchedOffTheThreadAndTheirItemsShown) {
  MountWritable();
  CacheNewsFile(7, 21);
  SettingsChannels channels(*settings, true, &services);
  OnlinePage online;
  online.Load(channels);
  // "Latest news": the main item only, nothing fetched.
  EXPECT_TRUE(Shows(online, "Main news"));
  EXPECT_FALSE(online.Fetching());

  // All news: shown at once without the further file, which is fetched
  // off this thread; then shown again with its items, in file order.
  ASSERT_TRUE(online.Set("Filter_Latest", "0", &channels));
  EXPECT_TRUE(Shows(online, "Main news"));
  EXPECT_FALSE(Shows(online, "Extra one"));
  ASSERT_TRUE(queue.RunNext());
  EXPECT_FALSE(online.Fetching());
  const std::vector<std::string>& lines = online.Control("NewsBox")->choices;
  const auto one = std::find(lines.begin(), lines.end(), "Extra one");
  const auto two = std::find(lines.begin(), lines.end(), "Extra two");
  ASSERT_NE(one, lines.end());
  ASSERT_NE(two, lines.end());
  EXPECT_LT(one, two);
  EXPECT_FALSE(Shows(online, "not exactly News"));
  EXPECT_EQ(Requests("/news/extra.xml"), 1);
  EXPECT_TRUE(std::filesystem::exists(NewsCacheFolder() / "extra.xml"));

  // Switching the filter back and forth fetches nothing again.
  ASSERT_TRUE(online.Set("Filter_Latest", "1", &channels));
  EXPECT_FALSE(Shows(online, "Extra one"));
  ASSERT_TRUE(online.Set("Filter_Latest", "0", &channels));
  EXPECT_TRUE(Shows(online, "Extra two"));
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(Requests("/news/extra.xml"), 1);

  // A page that is gone drops what its fetch brings back.
  {
    auto gone = std::make_unique<OnlinePage>();
    gone->Load(channels);
    ASSERT_TRUE(gone->Set("Filter_Latest", "0", &channels));
    gone.reset();
    ASSERT_TRUE(queue.RunNext());
  }

  // With the online connection off the further file is not fetched and
  // its items are not shown.
  SetOnline(false);
  OnlinePage offline;
  offline.Load(channels);
  ASSERT_TRUE(offline.Set("Filter_Latest", "0", &channels));
  EXPECT_TRUE(Shows(offline, "Main news"));
  EXPECT_FALSE(Shows(offline, "Extra one"));
  EXPECT_FALSE(offline.Fetching());
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(Requests("/news/extra.xml"), 2);
}

TEST_F(OnlinePageTest, ShowOnlineNewsListsWhatItHasNotFetched) {
  MountWritable();
  CacheNewsFile(7, 21);
  RecordingRichTextSink first;
  const OnlineNews before = ShowOnlineNews(*settings, false, first);
  EXPECT_EQ(before.unfetched, std::vector<std::string>{server.Url("/news/extra.xml")});
  EXPECT_EQ(first.Lines().size(), 4u);  // headline, text, date, empty line

  const NewsFileFetches fetched = FetchNewsFiles(before.unfetched, NewsCacheFolder());
  EXPECT_EQ(fetched.at(server.Url("/news/extra.xml")), 1);
  RecordingRichTextSink second;
  const OnlineNews after = ShowOnlineNews(*settings, false, second, fetched);
  EXPECT_TRUE(after.unfetched.empty());
  EXPECT_EQ(second.Lines().size(), 12u);
  EXPECT_EQ(second.Lines()[4].text, "Extra one");

  // A failed fetch: the items stay out, and nothing is asked again.
  const NewsFileFetches failed = {{server.Url("/news/extra.xml"), -1}};
  RecordingRichTextSink third;
  const OnlineNews none = ShowOnlineNews(*settings, false, third, failed);
  EXPECT_TRUE(none.unfetched.empty());
  EXPECT_EQ(third.Lines().size(), 4u);
}

TEST_F(OnlinePageTest, CheckNowAnswersEveryOutcomeInABoxAndInTheStatusText) {
  MountWritable();
  SettingsChannels channels(*settings, true, &services);
  OnlinePage online;
  online.Load(channels);
  ASSERT_TRUE(online.Set("PageControl1", "2", &channels));
  EXPECT_EQ(online.Value("Label57"), "");

  const struct {
    const char* folder;
    const char* status;
    bool update;
    const char* caption;
    const char* text;
    MessageIcon icon;
  } cases[] = {
      {"/new/", "An update is available: Quorvantis Server Monitoring v7.22 released (", true,
       "An update is available", "Quorvantis Server Monitoring v7.22 released (", MessageIcon::kInformation},
      {"/same/", "No new update: This version (v7.21) is the current release", false, "No new update",
       "This version (v7.21) is the current release", MessageIcon::kInformation},
      {"/missing/", "Could not retrieve update information", false, "Update check",
       "Could not retrieve update information", MessageIcon::kWarning},
  };
  double day = 46100.25;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    settings->xmlDoc = server.Url(c.folder);
    clock.SetNow(DateTime(++day));
    const double before = settings->pollingDate.Value();
    const size_t boxes = messages.shown.size();
    channels.Reset();
    EXPECT_TRUE(online.Press("CheckNow", channels));
    // The page does not wait: the status says so, and Check now is off
    // until the answer is back.
    EXPECT_EQ(channels.Result().status, "Checking for updates...");
    EXPECT_TRUE(channels.Result().orders.empty());
    EXPECT_FALSE(online.Control("CheckNow")->enabled);
    EXPECT_TRUE(online.Press("CheckNow", channels));  // one check at a time
    ASSERT_TRUE(queue.RunNext());
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_TRUE(online.Control("CheckNow")->enabled);
    channels.Reset();
    online.Tick(channels);
    EXPECT_EQ(channels.Result().status.rfind(c.status, 0), 0u) << channels.Result().status;
    EXPECT_TRUE(channels.Result().statusSticky);
    channels.Reset();
    online.Tick(channels);
    EXPECT_FALSE(channels.Result().statusShown) << "shown once";
    ASSERT_EQ(messages.shown.size(), boxes + 1) << "every outcome answers in a box";
    EXPECT_EQ(messages.shown.back().caption, c.caption);
    EXPECT_EQ(messages.shown.back().text.rfind(c.text, 0), 0u) << messages.shown.back().text;
    EXPECT_EQ(messages.shown.back().icon, c.icon);
    EXPECT_FALSE(online.Edited()) << "choosing the Settings tab and checking leave nothing to apply";
    ASSERT_TRUE(online.LastCheck().has_value());
    if (c.update || std::string(c.folder) == "/same/") {
      EXPECT_EQ(settings->pollingDate.Value(), day);
      EXPECT_EQ(online.Value("Label57"), "Latest check: " + *DateTime(day).DateText());
    } else {
      EXPECT_LT(online.LastCheck()->answer, 0);
      EXPECT_EQ(settings->pollingDate.Value(), before) << "a failed check moves no date";
    }
  }
  EXPECT_EQ(Requests("/"), 3);

  // The online connection off: nothing is fetched; the answer comes from
  // the copy on disk at once, and the date still moves.
  SetOnline(false);
  settings->xmlDoc = server.Url("/new/");
  clock.SetNow(DateTime(46200.5));
  channels.Reset();
  EXPECT_TRUE(online.Press("CheckNow", channels));
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(channels.Result().status, "No new update: This version (v7.21) is the current release");
  EXPECT_EQ(settings->pollingDate.Value(), 46200.5);
  EXPECT_EQ(Requests("/"), 3);

  // Enable cleared on the page: Check now is off and does nothing.
  ASSERT_TRUE(online.Set("KXO_Enable", "0", &channels));
  channels.Reset();
  EXPECT_TRUE(online.Press("CheckNow", channels));
  EXPECT_FALSE(channels.Result().statusShown);
}

}  // namespace
}  // namespace qv::test
