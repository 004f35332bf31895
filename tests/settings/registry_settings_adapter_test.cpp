#include "common/settings/registry_settings_adapter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "common/model/engine_data.h"
#include "platform/registry.h"
#include "tests/support/model_nodes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::MakeNode;

const std::string kService = "\\Software\\KX Software\\Quorvantis Pro\\Service";
const std::string kCommit = "\\Software\\KX Software\\Quorvantis Pro\\Commit";

RegistryValues Settings(std::initializer_list<std::pair<const char*, RegistryValue>> extra) {
  RegistryValues values;
  values.Set("DatabaseName", RegistryValue::String("net"));
  values.Set("DatabaseDir", RegistryValue::String("/srv/q"));
  for (const auto& [name, value] : extra) values.Set(name, value);
  return values;
}

void Put(Registry& registry, const std::string& key, const RegistryValues& values) {
  ASSERT_TRUE(registry.OpenKey(key, true)) << registry.LastStatus().message;
  ASSERT_TRUE(registry.WriteValues(values).Ok());
}

void Put(const std::string& key, const RegistryValues& values) {
  Registry registry;
  Put(registry, key, values);
}

class RegistrySettingsAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallRegistrySettings(); }
  // Later tests of this program get the plain defaults again.
  void TearDown() override { SetRegistrySettingsFactory({}); }

  test::TempHome home_;
};

TEST_F(RegistrySettingsAdapterTest, ModelsReadTheServiceSettingsOnceInstalled) {
  Put(kService, Settings({{"SMTP_Login", RegistryValue::Int32(12)},
                          {"Prefix_DeviceFolders", RegistryValue::String("Nodes/[%W]/[%D]/")}}));
  Put(kCommit, Settings({{"SMTP_Login", RegistryValue::Int32(14)},
                         {"Prefix_UserFolders", RegistryValue::String("People/[%D]@[%W]/")},
                         {"CurrencySymbol", RegistryValue::String("CHF")}}));

  EngineData model;
  ASSERT_NE(dynamic_cast<RegistrySettingsAdapter*>(&model.RegistrySettings()), nullptr);
  // Nothing is read before Run: the defaults.
  EXPECT_EQ(model.RegistrySettings().SmtpLogin(), 0);
  EXPECT_EQ(model.RegistrySettings().DeviceFolderTemplate(), kDefaultDeviceFolderTemplate);
  EXPECT_EQ(model.RegistrySettings().UserFolderTemplate(), kDefaultUserFolderTemplate);

  // "\Commit" over "\Service".
  ASSERT_EQ(model.RegistrySettings().Run(true), 1);
  EXPECT_EQ(model.RegistrySettings().SmtpLogin(), 14);
  EXPECT_EQ(model.RegistrySettings().DeviceFolderTemplate(), "Nodes/[%W]/[%D]/");
  EXPECT_EQ(model.RegistrySettings().UserFolderTemplate(), "People/[%D]@[%W]/");
  EXPECT_EQ(model.RegistrySettings().CurrencySymbol(), "CHF");

  // The model's own texts use them.
  model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 3, nullptr));
  const DynamicData* pc = model.AppendNode(MakeNode(1, 1, "pc1", 3));
  const DynamicData* bob = model.AppendNode(MakeNode(0, 2, "bob", 3));
  EXPECT_EQ(model.FormatNodeCaption(pc), "Nodes/corp/pc1/");
  EXPECT_EQ(model.FormatNodeCaption(bob), "People/bob@corp/");

  // "\Service" alone.
  ASSERT_EQ(model.RegistrySettings().Run(false), 1);
  EXPECT_EQ(model.RegistrySettings().SmtpLogin(), 12);
  EXPECT_EQ(model.RegistrySettings().UserFolderTemplate(), kDefaultUserFolderTemplate);
  EXPECT_EQ(model.RegistrySettings().CurrencySymbol(), SystemCurrencySymbol());
}

TEST_F(RegistrySettingsAdapterTest, AFailedReadLeavesTheDefaults) {
  EngineData model;
  EXPECT_EQ(model.RegistrySettings().Run(true), -1);  // no key at all
  EXPECT_EQ(model.RegistrySettings().SmtpLogin(), 0);

  Put(kService, Settings({{"SMTP_Login", RegistryValue::Int32(5)},
                          {"Prefix_DeviceFolders", RegistryValue::String("Nodes\\[%D]\\")}}));
  ASSERT_EQ(model.RegistrySettings().Run(true), 1);
  EXPECT_EQ(model.RegistrySettings().SmtpLogin(), 5);
  // A value of the wrong type: the read fails and nothing of the old set stays.
  ASSERT_TRUE(Registry().DeleteKey(kService));
  Put(kService, Settings({{"SMTP_Login", RegistryValue::String("5")}}));
  EXPECT_EQ(model.RegistrySettings().Run(true), -101);
  EXPECT_EQ(model.RegistrySettings().SmtpLogin(), 0);
  EXPECT_EQ(model.RegistrySettings().DeviceFolderTemplate(), kDefaultDeviceFolderTemplate);
}

TEST_F(RegistrySettingsAdapterTest, AnAdoptedModelReadsTheSettingsOfItsDatabasesServer) {
  test::TempFolder remote;
  std::ofstream(home_.Path() / "registry-machines.conf") << "srv01 " << remote.Path().string() << "\n";
  {
    Registry onServer;
    ASSERT_TRUE(onServer.Connect("srv01"));
    Put(onServer, kService, Settings({{"SMTP_Login", RegistryValue::Int32(7)}}));
  }
  Put(kService, Settings({{"SMTP_Login", RegistryValue::Int32(3)}}));

  EngineData console;
  for (const auto& [server, login] : {std::pair<std::string, int>{"srv01", 7}, {"", 3}, {"srv02", 0}}) {
    SCOPED_TRACE(server);
    EngineData mounted;
    mounted.location.server = server;
    console.AdoptFrom(mounted);
    EXPECT_EQ(console.RegistrySettings().SmtpLogin(), login);
  }
  auto* adapter = dynamic_cast<RegistrySettingsAdapter*>(&console.RegistrySettings());
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->Server().LastResult(), -2);  // srv02 is not reachable
}

}  // namespace
}  // namespace qv
