#include "common/settings/smtp_transport_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/settings/registry_server.h"
#include "platform/registry.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

const std::string kService = "\\Software\\KX Software\\Quorvantis Pro\\Service";
const std::string kCommit = "\\Software\\KX Software\\Quorvantis Pro\\Commit";

class SmtpTransportSettingsTest : public ::testing::Test {
 protected:
  static void Put(const std::string& key, std::initializer_list<std::pair<const char*, RegistryValue>> extra) {
    RegistryValues values;
    values.Set("DatabaseName", RegistryValue::String("net"));
    values.Set("DatabaseDir", RegistryValue::String("/srv/q"));
    for (const auto& [name, value] : extra) values.Set(name, value);
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(key, true)) << registry.LastStatus().message;
    ASSERT_TRUE(registry.WriteValues(values).Ok());
  }

  // The transport settings as a program gets them: the service settings read
  // with the commit pass.
  static SmtpTransportSettings Read() {
    RegistryServer server;
    EXPECT_EQ(server.Run(true), 1) << server.Log();
    return SmtpTransportSettingsFrom(server.Settings());
  }

  test::TempHome home_;
};

TEST_F(SmtpTransportSettingsTest, TakenFromTheServiceSettings) {
  // Without the values: a login only over STARTTLS, certificates checked
  // against the system's store.
  Put(kService, {});
  SmtpTransportSettings t = Read();
  EXPECT_TRUE(t.requireTls);
  EXPECT_TRUE(t.verifyPeer);
  EXPECT_EQ(t.caFile, "");

  Put(kService, {{"SMTP_RequireTLS", RegistryValue::Int32(0)},
                 {"SMTP_VerifyPeer", RegistryValue::Int32(0)},
                 {"SMTP_CAFile", RegistryValue::String("/etc/quorvantis/mail-ca.pem")}});
  t = Read();
  EXPECT_FALSE(t.requireTls);
  EXPECT_FALSE(t.verifyPeer);
  EXPECT_EQ(t.caFile, "/etc/quorvantis/mail-ca.pem");

  // A console's "\Commit" set wins; any non-zero counts as set.
  Put(kCommit, {{"SMTP_RequireTLS", RegistryValue::Int32(2)}, {"SMTP_CAFile", RegistryValue::String("")}});
  t = Read();
  EXPECT_TRUE(t.requireTls);
  EXPECT_FALSE(t.verifyPeer);
  EXPECT_EQ(t.caFile, "");
}

TEST_F(SmtpTransportSettingsTest, TheSenderFollowsRequireTls) {
  // A server that offers AUTH but no TLS: the login is sent only once the
  // setting allows a plain session.
  for (const int requireTls : {1, 0}) {
    SCOPED_TRACE(requireTls);
    Put(kService, {{"SMTP_RequireTLS", RegistryValue::Int32(requireTls)}});
    test::ScriptedSmtpServer server({test::ScriptedSmtpServer::FailAt::kNothing, -1, true, false});
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    SMTP_Sender sender("127.0.0.1", server.Port(), "Quorvantis");
    sender.SetTransportSettings(Read());
    sender.SetLogin("mailer", "s3cret-Pa55");
    sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
    const int result = sender.SendMail({"body"});
    const auto sent = server.Lines();
    const bool authSent =
        std::any_of(sent.begin(), sent.end(), [](const std::string& line) { return line.starts_with("AUTH"); });
    EXPECT_EQ(result, requireTls ? -3 : 1) << sender.Transcript();
    EXPECT_EQ(authSent, requireTls == 0);
    EXPECT_EQ(server.MailsAccepted(), requireTls ? 0 : 1);
  }
}

}  // namespace
}  // namespace qv
