#include "console/framework/client_setup_data.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/framework/secret_seal.h"
#include "platform/registry.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

constexpr const char* kKey = "\\Software\\KX Software\\Quorvantis Pro";

class ClientSettingsTest : public ::testing::Test {
 protected:
  ClientSettingsTest() {
    std::ofstream(machineId) << "0123456789abcdef0123456789abcdef\n";
    options.machineIdFile = machineId;
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.servicePolling = false;
  }
  // The console's key, opened (and created) directly in the store.
  Registry& Key() {
    if (!key.HasOpenKey()) {
      EXPECT_TRUE(key.OpenKey(kKey, true));
    }
    return key;
  }
  std::unique_ptr<ClientSetupData> Make() { return std::make_unique<ClientSetupData>(nullptr, options); }

  test::TempHome home;
  test::TempFolder folder;
  std::filesystem::path machineId = folder.Path() / "machine-id";
  ClientSetupOptions options;
  Registry key;
};

TEST_F(ClientSettingsTest, AnEmptyStoreKeepsTheDefaultsAndTheFirstSaveWritesEveryValue) {
  auto settings = Make();
  EXPECT_EQ(settings->LoadSettings(), ClientSetupData::kKeyNotOpened);
  EXPECT_EQ(settings->SaveSettings(false), ClientSetupData::kKeyNotOpened);  // only the wizard creates the key
  EXPECT_EQ(settings->cacheMem, 32);
  EXPECT_EQ(settings->groupingDevice, 99);
  EXPECT_EQ(settings->maxAuditUnits, 1024);
  EXPECT_EQ(settings->filterActiveColor, 0xBBFFFF);
  EXPECT_EQ(settings->productKeys, (std::vector<std::string>{"Quorvantis", "Pelmorik"}));
  EXPECT_EQ(settings->LocalOSFamilyName(), "");
  EXPECT_FALSE(settings->osNT4 || settings->os2000 || settings->osXP2003 || settings->osVista2008 || settings->os7 ||
               settings->os8);
  EXPECT_EQ(settings->setupTime.Value(), 0);

  const DateTime before = DateTime::Now();
  ASSERT_EQ(settings->SaveSettings(true), ClientSetupData::kDone);
  EXPECT_GE(settings->setupTime.Value(), before.Value());
  ASSERT_TRUE(Key().HasOpenKey());
  std::vector<std::string> stored;
  for (const auto& [name, value] : key.Values().Entries()) stored.push_back(name);
  EXPECT_EQ(stored, ClientSetupData::ValueNames());
  int32_t initialMode = -1;
  ASSERT_TRUE(key.ReadInteger("InitialMode", initialMode).Ok());
  EXPECT_EQ(initialMode, 0);
  EXPECT_FALSE(key.ValueExists("XMLDoc"));
}

// A console's start sweeps the folder of its column choices (the data
// folder) of the copies of FieldChooser.xml a power cut left half written;
// a copy whose writer still runs stays.
TEST_F(ClientSettingsTest, TheStartRemovesTheChoicesFileCopiesAPowerCutLeft) {
  const std::string left = ".FieldChooser.xml.tmp-999999999-0-4242";
  const std::string running = ".FieldChooser.xml.tmp-" + std::to_string(::getpid()) + "-0-1";
  std::ofstream(folder.Path() / left) << "<FieldChooser";
  std::ofstream(folder.Path() / running) << "<FieldChooser";
  auto settings = Make();
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / left));
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / running));
}

TEST_F(ClientSettingsTest, ValuesLoadWithTheirRules) {
  Registry& k = Key();
  k.WriteInteger("Main_Index", -3);
  k.WriteString("Web_Help", "");
  k.WriteString("CacheFolder", "/var/cache/qv");
  k.WriteInteger("CacheDiskEnable", 1);
  k.WriteInteger("AutoCommit", 0);
  k.WriteInteger("KXO_SyncPort", 5);
  k.WriteInteger("Max_AuditUnits", 1);
  k.WriteDateTime("KXO_PollingDate", DateTime(45000.25));
  k.WriteString("Recent", "/data/a.ydb,\"/data/b c.ydb\",/data/d.ydb");
  k.WriteString("XMLDoc", "https://news.invalid/");
  auto settings = Make();
  EXPECT_EQ(settings->mainIndex, 0);
  EXPECT_EQ(settings->htmlFileName, "");  // a missing text reads as ""
  EXPECT_EQ(settings->cacheFolder, "/var/cache/qv/");
  EXPECT_FALSE(settings->diskCacheEnable);
  EXPECT_FALSE(settings->autoCommit);
  EXPECT_EQ(settings->KXO_SyncPort(), 5);
  EXPECT_EQ(settings->maxAuditUnits, 1);
  EXPECT_EQ(settings->KXO_PollingDate().Value(), 45000.25);
  EXPECT_EQ(settings->XMLDoc(), "https://news.invalid/");
  EXPECT_EQ(settings->recent, (std::vector<std::string>{"/data/a.ydb", "/data/b c.ydb", "/data/d.ydb"}));

  k.WriteInteger("Main_Index", 9);
  settings->webHelp = "built-in";
  EXPECT_EQ(settings->LoadSettings(), ClientSetupData::kDone);
  EXPECT_EQ(settings->mainIndex, 5);
  EXPECT_EQ(settings->webHelp, "built-in");  // an empty stored link keeps it

  ASSERT_EQ(settings->SaveSettings(false), ClientSetupData::kDone);
  ASSERT_TRUE(k.Refresh().Ok());
  std::string recent;
  ASSERT_TRUE(k.ReadString("Recent", recent).Ok());
  EXPECT_EQ(recent, "/data/a.ydb,\"/data/b c.ydb\",/data/d.ydb");
  int32_t number = -1;
  ASSERT_TRUE(k.ReadInteger("CacheDiskEnable", number).Ok());
  EXPECT_EQ(number, 0);
  ASSERT_TRUE(k.ReadInteger("KXO_SyncPort", number).Ok());
  EXPECT_EQ(number, 5);  // a release number, not a flag
  ASSERT_TRUE(k.ReadInteger("Main_Index", number).Ok());
  EXPECT_EQ(number, 5);
}

TEST_F(ClientSettingsTest, AValueOfTheWrongKindStopsTheLoad) {
  Registry& k = Key();
  k.WriteString("Defaultdatabase", "/data/x.ydb");
  k.WriteString("CacheMem", "lots");  // a number stored as text
  k.WriteInteger("AutoMount", 0);      // a flag, read after the numbers
  auto settings = Make();
  settings->autoMount = true;
  EXPECT_EQ(settings->LoadSettings(), ClientSetupData::kValueFailed);
  EXPECT_EQ(settings->defaultDatabase, "/data/x.ydb");  // read before the failure
  EXPECT_EQ(settings->cacheMem, 32);
  EXPECT_TRUE(settings->autoMount);  // never reached
}

TEST_F(ClientSettingsTest, TheProxyPasswordIsStoredSealed) {
  Key().WriteString("Proxy_Password", "plain old");
  auto settings = Make();
  EXPECT_EQ(settings->proxyPassword, "plain old");
  ASSERT_EQ(settings->SaveSettings(false), ClientSetupData::kDone);
  ASSERT_TRUE(key.Refresh().Ok());
  RegistryValue stored;
  ASSERT_TRUE(key.ReadValue("Proxy_Password", stored).Ok());
  ASSERT_EQ(stored.type, RegistryValueType::kBinary);
  EXPECT_EQ(std::string(stored.bytes.begin(), stored.bytes.end()).find("plain old"), std::string::npos);
  EXPECT_EQ(UnsealSecret(stored.bytes, machineId), "plain old");
  EXPECT_EQ(settings->LoadSettings(), ClientSetupData::kDone);
  EXPECT_EQ(settings->proxyPassword, "plain old");

  // A store copied to another machine does not give the password away.
  std::ofstream(machineId) << "another machine\n";
  EXPECT_EQ(settings->LoadSettings(), ClientSetupData::kDone);
  EXPECT_EQ(settings->proxyPassword, "");
  stored.bytes[stored.bytes.size() / 2] ^= 1;
  EXPECT_FALSE(UnsealSecret(stored.bytes, machineId).has_value());
}

TEST_F(ClientSettingsTest, HistoryCombos) {
  auto settings = Make();
  settings->wmiQueries = {"select a", "select b"};
  VectorChoiceList box;
  settings->FillHistoryCombo(box, "select b", 2, "");
  ASSERT_EQ(box.Count(), 2);
  EXPECT_EQ(box.SelectedIndex(), 1);
  settings->FillHistoryCombo(box, "select c", 2, "first");
  ASSERT_EQ(box.Count(), 4);
  EXPECT_EQ(box.TextAt(0), "select c");
  EXPECT_EQ(box.TextAt(1), "first");
  EXPECT_EQ(box.SelectedIndex(), 0);
  settings->FillHistoryCombo(box, "chosen", 5, "first");
  ASSERT_EQ(box.Count(), 2);
  EXPECT_EQ(box.TextAt(0), "chosen");
  EXPECT_EQ(box.TextAt(1), "first");
}

}  // namespace
}  // namespace qv
