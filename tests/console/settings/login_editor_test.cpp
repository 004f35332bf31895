#include "console/settings/login_editor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/base/fixed_text.h"
#include "common/model/commit_record.h"
#include "tests/console/settings/security_fixture.h"

namespace qv::test {
namespace {

class LoginEditorTest : public SecurityFixture {};

LoginSave SaveNew(ClientSetupData& settings, const std::string& user, const std::string& password) {
  LoginEditor editor(settings, std::nullopt);
  editor.Form().userName = user;
  editor.Form().password = password;
  editor.Form().confirmation = password;
  return editor.Save();
}

TEST_F(LoginEditorTest, NewLoginsTakeTheSharedCounterAndAreCommittedWhole) {
  builder.settings.highestRecordId = 0;
  MountWritable();
  const LoginSave first = SaveNew(*settings, "CORP\\audit", "s3cret");
  ASSERT_TRUE(first.saved) << first.refusal;
  EXPECT_EQ(first.id, 1);
  EXPECT_GT(first.commit, 0);
  // Deleting the first does not free its id: the second is 2.
  EXPECT_TRUE(DeleteLogin(*settings, 1).deleted);
  const LoginSave second = SaveNew(*settings, "snmp-ro", "pw");
  EXPECT_EQ(second.id, 2);
  EXPECT_EQ(Model().store.highestRecordId, 2);

  const auto commits = CommitsOf(kCommitLogin);
  ASSERT_EQ(commits.size(), 3u);
  const SecurityObject created = LoginOf(commits[0]);
  EXPECT_EQ(created.id, 1);
  EXPECT_EQ(created.UserNameUtf8(), "CORP\\audit");
  EXPECT_EQ(Utf16ToUtf8(created.GetPassword()), "s3cret");
  EXPECT_EQ(created.flags, 0u);
  const SecurityObject deleted = LoginOf(commits[1]);
  EXPECT_EQ(deleted.id, 1);
  EXPECT_TRUE(deleted.IsDeleted());
  EXPECT_EQ(Model().FindSecurityObject(1), nullptr) << "a deleted login leaves the console's list";
  ASSERT_NE(Model().FindSecurityObject(2), nullptr);
}

// The stored password stays in its block: the edits start empty, and both
// left empty keep the block byte for byte.
TEST_F(LoginEditorTest, AnExistingLoginsPasswordIsNeverLoadedAndKeptWhenLeftEmpty) {
  builder.AddLogin(MakeLogin(7, "admin", "old-password", "Servers", kLoginNotForSnmp));
  builder.settings.highestRecordId = 7;
  MountWritable();
  const SecurityObject before = *Model().FindSecurityObject(7);

  LoginEditor editor(*settings, 7);
  EXPECT_TRUE(editor.Existing());
  EXPECT_EQ(editor.Form().password, "");
  EXPECT_EQ(editor.Form().confirmation, "");
  EXPECT_EQ(editor.PasswordPlaceholder(), "(unchanged)");
  EXPECT_EQ(editor.SaveCaption(), "Update");
  EXPECT_EQ(editor.Form().userName, "admin");
  EXPECT_EQ(editor.Form().description, "Servers");
  EXPECT_TRUE(editor.Form().useWmi);
  EXPECT_FALSE(editor.Form().useSnmp);

  editor.Form().description = "Core servers";
  const LoginSave kept = editor.Save();
  ASSERT_TRUE(kept.saved) << kept.refusal;
  EXPECT_EQ(kept.id, 7);
  const SecurityObject& after = *Model().FindSecurityObject(7);
  EXPECT_EQ(std::memcmp(&after.password, &before.password, sizeof before.password), 0);
  EXPECT_EQ(after.Description(), "Core servers");
  EXPECT_EQ(Utf16ToUtf8(LoginOf(CommitsOf(kCommitLogin).at(0)).GetPassword()), "old-password");

  LoginEditor again(*settings, 7);
  again.Form().password = "new-password";
  again.Form().confirmation = "new-password";
  ASSERT_TRUE(again.Save().saved);
  EXPECT_EQ(Utf16ToUtf8(Model().FindSecurityObject(7)->GetPassword()), "new-password");
  EXPECT_EQ(again.Form().password, "") << "the typed texts are wiped after the save";
  EXPECT_EQ(again.Form().confirmation, "");
}

// Two editors on one login, each filled before the other saved: each record
// marks what its form changed, so the model and a mount that applies the
// pending records keep both changes.
TEST_F(LoginEditorTest, TwoEditorsChangingDifferentFieldsKeepBoth) {
  builder.AddLogin(MakeLogin(7, "admin", "pw", "Servers"));
  builder.settings.highestRecordId = 7;
  MountWritable();
  LoginEditor first(*settings, 7);
  LoginEditor second(*settings, 7);
  first.Form().description = "Core servers";
  ASSERT_TRUE(first.Save().saved);
  second.Form().useWmi = false;
  ASSERT_TRUE(second.Save().saved);
  const auto commits = CommitsOf(kCommitLogin);
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].Changed(), "description");
  EXPECT_EQ(commits[1].Changed(), "flags&0x00000001");
  const auto both = [&](const char* where) {
    const SecurityObject* login = Model().FindSecurityObject(7);
    ASSERT_NE(login, nullptr) << where;
    EXPECT_EQ(login->Description(), "Core servers") << where;
    EXPECT_NE(login->flags & kLoginNotForWmi, 0u) << where;
    EXPECT_EQ(Utf16ToUtf8(login->GetPassword()), "pw") << where;
  };
  both("in the model");
  MountAgain();
  both("after a mount that applied the commit file");
}

// A password typed as the login holds it, or as this editor read it, keeps
// the stored block: scrambled again it would be other bytes, a change of
// its own that would undo a password another console set meanwhile.
TEST_F(LoginEditorTest, APasswordTypedAsItStandsKeepsTheStoredBytes) {
  builder.AddLogin(MakeLogin(7, "admin", "pw", "Servers"));
  builder.settings.highestRecordId = 7;
  MountWritable();
  const SecurityObject before = *Model().FindSecurityObject(7);
  LoginEditor same(*settings, 7);
  same.Form().password = "pw";
  same.Form().confirmation = "pw";
  same.Form().description = "Core servers";
  ASSERT_TRUE(same.Save().saved);
  EXPECT_EQ(CommitsOf(kCommitLogin).at(0).Changed(), "description");
  EXPECT_EQ(std::memcmp(&Model().FindSecurityObject(7)->password, &before.password, sizeof before.password), 0);

  LoginEditor mine(*settings, 7);
  LoginEditor other(*settings, 7);
  other.Form().password = "new-pw";
  other.Form().confirmation = "new-pw";
  ASSERT_TRUE(other.Save().saved);
  mine.Form().password = "pw";
  mine.Form().confirmation = "pw";
  mine.Form().useWmi = false;
  ASSERT_TRUE(mine.Save().saved);
  EXPECT_EQ(CommitsOf(kCommitLogin).back().Changed(), "flags&0x00000001");
  const auto both = [&](const char* where) {
    const SecurityObject* login = Model().FindSecurityObject(7);
    ASSERT_NE(login, nullptr) << where;
    EXPECT_EQ(Utf16ToUtf8(login->GetPassword()), "new-pw") << where;
    EXPECT_NE(login->flags & kLoginNotForWmi, 0u) << where;
  };
  both("in the model");
  MountAgain();
  both("after a mount that applied the commit file");
}

TEST_F(LoginEditorTest, RefusalsSendNothing) {
  builder.AddLogin(MakeLogin(3, "admin", "pw"));
  builder.settings.highestRecordId = 3;
  MountWritable();
  struct Case {
    const char* name;
    std::optional<std::int32_t> id;
    std::string user, password, confirmation;
    const char* refusal;
  };
  const Case cases[] = {
      {"no user name", std::nullopt, "", "pw", "pw", kLoginNoUserText},
      {"a new login needs a password", std::nullopt, "u", "", "", kLoginNoPasswordText},
      {"confirmation differs", std::nullopt, "u", "pw", "pW", kLoginPasswordsDifferText},
      {"an existing login, only the confirmation typed", 3, "admin", "", "pw", kLoginPasswordsDifferText},
      {"an existing login, only the password typed", 3, "admin", "pw", "", kLoginPasswordsDifferText},
      {"longer than the block takes", std::nullopt, "u", std::string(97, 'x'), std::string(97, 'x'),
       kLoginPasswordTooLongText},
  };
  for (const Case& c : cases) {
    LoginEditor editor(*settings, c.id);
    editor.Form().userName = c.user;
    editor.Form().password = c.password;
    editor.Form().confirmation = c.confirmation;
    const LoginSave save = editor.Save();
    EXPECT_FALSE(save.saved) << c.name;
    EXPECT_EQ(save.refusal, c.refusal) << c.name;
    EXPECT_EQ(editor.Form().password, "") << c.name;
  }
  EXPECT_TRUE(CommitsOf(kCommitLogin).empty());
  EXPECT_EQ(Model().store.highestRecordId, 3);
  EXPECT_EQ(Model().Logins().size(), 1u);
}

TEST_F(LoginEditorTest, FieldsAreCutAndUseBitsFollowTheBoxes) {
  builder.settings.highestRecordId = 10;
  MountWritable();
  LoginEditor editor(*settings, std::nullopt);
  EXPECT_EQ(editor.SaveCaption(), "Save");
  EXPECT_EQ(editor.PasswordPlaceholder(), "");
  editor.Form().userName = "u";
  editor.Form().password = editor.Form().confirmation = "p";
  editor.Form().description = "abcdefghijklmnopqrst";  // 20 characters
  editor.Form().useWmi = false;
  editor.Form().disabled = true;
  const LoginSave save = editor.Save();
  ASSERT_TRUE(save.saved);
  const SecurityObject& login = *Model().FindSecurityObject(save.id);
  EXPECT_EQ(login.Description(), "abcdefghijklmnop");
  EXPECT_EQ(login.flags, kLoginNotForWmi | kLoginDisabled);
  LoginEditor reopened(*settings, save.id);
  EXPECT_FALSE(reopened.Form().useWmi);
  EXPECT_TRUE(reopened.Form().useSnmp);
  EXPECT_TRUE(reopened.Form().disabled);

  // A description of two-byte characters is cut before a character, not
  // inside one.
  LoginForm form;
  form.description = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x\xC3\xA9";  // 15 bytes, then 2
  SecurityObject cut;
  StoreLoginForm(form, cut);
  EXPECT_EQ(cut.Description(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x");
}

TEST_F(LoginEditorTest, ALoginThatVanishedIsReportedAndAUsedOneIsNotDeleted) {
  builder.AddLogin(MakeLogin(4, "gone", "pw"));
  builder.AddLogin(MakeLogin(5, "used", "pw"));
  builder.settings.highestRecordId = 5;
  builder.settings.defaultLoginId = 5;
  MountWritable();
  LoginEditor editor(*settings, 4);
  Model().TakeLogin(4);
  editor.Form().userName = "gone";
  const LoginSave save = editor.Save();
  EXPECT_FALSE(save.saved);
  EXPECT_EQ(save.refusal, kLoginVanishedText);

  const LoginDelete used = DeleteLogin(*settings, 5);
  EXPECT_EQ(used.uses, 3) << "the engine default, and through it pc-01 and anna";
  EXPECT_FALSE(used.deleted);
  EXPECT_NE(Model().FindSecurityObject(5), nullptr);
  EXPECT_TRUE(CommitsOf(kCommitLogin).empty());
}

}  // namespace
}  // namespace qv::test
