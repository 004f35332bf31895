#include "console/settings/about_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "common/connectors/news_cache.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/settings/build_stamp.h"
#include "console/tools/service_settings_access.h"
#include "tests/console/settings/security_fixture.h"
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

}  // namespace
}  // namespace qv::test
