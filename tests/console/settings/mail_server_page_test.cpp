#include "console/settings/mail_server_page.h"

#include <gtest/gtest.h>

#include "common/base/choice_list.h"
#include "common/model/commit_record.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/tools/service_settings_access.h"
#include "tests/console/settings/security_fixture.h"

namespace qv::test {
namespace {

class MailPageTest : public SecurityFixture {
 protected:
  ServiceSettings& Service() { return ServiceSettingsServer(*settings)->Settings(); }
};

TEST_F(MailPageTest, AStoredZeroShowsDefaultAndStaysZero) {
  builder.AddLogin(MakeLogin(1, "mailer", "pw"));
  builder.AddLogin(MakeLogin(2, "off", "pw", "", kLoginDisabled));
  builder.AddLogin(MakeLogin(3, "wmi-only", "pw", "", kLoginNotForSmtp | kLoginNotForSnmp));
  builder.settings.highestRecordId = 3;
  MountWritable();
  Service().smtpLogin = 0;
  VectorChoiceList logins;
  MailForm form = LoadMailForm(*settings, logins);
  ASSERT_GE(logins.Count(), 3);
  EXPECT_EQ(logins.TextAt(0), "Default");
  EXPECT_EQ(logins.TextAt(1), "None (Run as)");
  EXPECT_EQ(logins.SelectedIndex(), 0);
  // The disabled login is not offered (it is not the stored one); a login
  // for WMI alone still is.
  std::vector<std::string> texts;
  for (int i = 2; i < logins.Count(); ++i) texts.push_back(logins.TextAt(i));
  EXPECT_EQ(texts, (std::vector<std::string>{"mailer", "wmi-only"}));

  form.login = logins.ValueAt(logins.SelectedIndex());
  ApplyMailPage(*settings, form);
  EXPECT_EQ(Service().smtpLogin, 0);
  form.login = logins.ValueAt(1);
  ApplyMailPage(*settings, form);
  EXPECT_EQ(Service().smtpLogin, kLoginNoneChoice);
}

TEST_F(MailPageTest, ApplyWritesTheWholeNagByteAndSendsEngineB) {
  builder.settings.reminderHourByte = 0xE5;  // upper bits set, hour 5
  MountWritable();
  VectorChoiceList logins;
  MailForm form = LoadMailForm(*settings, logins);
  EXPECT_EQ(form.nagHour, 5);
  form.server = "127.0.0.1";
  form.port = 2525;
  form.sender = "no-at-sign";  // cannot be tested, but can be applied
  form.nagHour = 23;
  form.requireTls = false;
  form.caFile = "/etc/ssl/ca.pem";
  EXPECT_EQ(MailTestRefusal(form), kMailSenderIllegalText);
  const MailApply applied = ApplyMailPage(*settings, form);
  EXPECT_TRUE(applied.refusal.empty());
  EXPECT_TRUE(applied.write.attempted);
  EXPECT_EQ(applied.write.code, 1);
  EXPECT_TRUE(applied.committed);
  EXPECT_EQ(Model().store.reminderHourByte, 23);
  const auto records = CommitsOf(kCommitEngineB);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].payload.size(), 2u);
  EXPECT_EQ(records[0].payload[1], 23);
  EXPECT_EQ(Service().smtpPort, 2525);
  EXPECT_EQ(Service().smtpSender, "no-at-sign");
  EXPECT_FALSE(Service().smtpRequireTls);
  EXPECT_EQ(Service().smtpCaFile, "/etc/ssl/ca.pem");

  // The values reached the "\Commit" subkey: a fresh read sees them.
  RegistrySettingsAdapter fresh(".");
  ASSERT_GT(fresh.Run(true), 0);
  EXPECT_EQ(fresh.Server().Settings().smtpPort, 2525);
  EXPECT_EQ(fresh.Server().Settings().smtpCaFile, "/etc/ssl/ca.pem");
}

TEST_F(MailPageTest, PortsOutsideTheSendersRangeAreRefused) {
  MountWritable();
  VectorChoiceList logins;
  MailForm form = LoadMailForm(*settings, logins);
  form.server = "mail";
  form.sender = "a@b";
  for (const int port : {0, 65536}) {
    form.port = port;
    EXPECT_EQ(MailTestRefusal(form), kMailPortRangeText) << port;
    const MailApply applied = ApplyMailPage(*settings, form);
    EXPECT_EQ(applied.refusal, kMailPortRangeText) << port;
    EXPECT_FALSE(applied.write.attempted);
  }
  form.port = 65535;
  EXPECT_EQ(MailTestRefusal(form), "");
  form.server.clear();
  EXPECT_EQ(MailTestRefusal(form), kMailServerIllegalText);
  EXPECT_TRUE(CommitsOf(kCommitEngineB).empty());
}

TEST_F(MailPageTest, ADeniedConsoleChangesTheModelButSendsNothing) {
  MountDatabase();  // service settings never read: changes are denied
  ASSERT_TRUE(settings->IsChangeDenied());
  VectorChoiceList logins;
  MailForm form = LoadMailForm(*settings, logins);
  form.nagHour = 7;
  const MailApply applied = ApplyMailPage(*settings, form);
  EXPECT_FALSE(applied.write.attempted);
  EXPECT_FALSE(applied.committed);
  EXPECT_EQ(Model().store.reminderHourByte, 7);
  EXPECT_TRUE(Commits().empty());
}

TEST(MailPageTexts, TheSenderLineAndBrowse) {
  EXPECT_EQ(MailSenderLine("ops@example.org", "Quorvantis"), "Sender: 'Quorvantis <ops@example.org>'");
  EXPECT_EQ(MailSenderLine("ops@example.org", ""), "Sender: 'ops@example.org'");
}

TEST_F(MailPageTest, BrowseOpensTheQueueFolderQuotedAndNothingWhenEmpty) {
  MountWritable();
  EXPECT_EQ(MailQueueBrowseTarget(*settings, ""), std::nullopt);
  EXPECT_EQ(MailQueueBrowseTarget(*settings, "/var/spool/quorvantis"), "\"/var/spool/quorvantis\"");
}

}  // namespace
}  // namespace qv::test
