#include "interface_library/directory/directory_pickers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_boundary.h"
#include "interface_library/requests/com_state.h"

namespace qv {
namespace {

class FixedBrowser final : public DirectoryBrowser {
 public:
  std::vector<std::string> Domains() override { return {"example.test", "other.test"}; }
  Result<std::vector<DirectoryChoice>> Containers(const std::string&) override {
    return std::vector<DirectoryChoice>{{"organizationalUnit", "LDAP://ou=People,dc=example,dc=test", "People", ""}};
  }
  Result<std::vector<DirectoryChoice>> Objects(const std::string&) override { return objects; }
  std::vector<DirectoryChoice> objects = {
      {"user", "LDAP://cn=Alice,dc=example,dc=test", "Alice", "alice@example.test"},
      {"group", "LDAP://cn=Staff,dc=example,dc=test", "Staff", ""}};
};

// Chooses the first domain, the first container and every object; or
// cancels everything.
class ScriptedChooser final : public DirectoryChooser {
 public:
  explicit ScriptedChooser(bool cancel) : cancel_(cancel) {}
  std::optional<std::string> ChooseDomain(DirectoryBrowser& browser) override {
    if (cancel_) return std::nullopt;
    return browser.Domains().front();
  }
  std::optional<DirectoryChoice> ChooseContainer(DirectoryBrowser& browser) override {
    if (cancel_) return std::nullopt;
    return browser.Containers("example.test")->front();
  }
  std::optional<std::vector<DirectoryChoice>> ChooseObjects(DirectoryBrowser& browser) override {
    comCountDuringChoice = ComInitialisationCount();
    if (cancel_) return std::nullopt;
    return *browser.Objects("example.test");
  }
  int comCountDuringChoice = -1;

 private:
  bool cancel_;
};

class DirectoryPickers : public ::testing::Test {
 protected:
  void TearDown() override { RegisterDirectoryChooser(nullptr); }
  std::string Out() const { return Utf16ToUtf8(WideTextView(out_)); }
  void Fill(const char16_t* text) {
    std::u16string_view view(text);
    view.copy(out_, view.size());
    out_[view.size()] = u'\0';
  }

  FixedBrowser browser_;
  std::u16string list_;
  char16_t out_[1024] = {};
};

TEST_F(DirectoryPickers, WithoutAChooserEveryKindAnswersCancelled) {
  Fill(u"before");
  EXPECT_EQ(RunDirectoryPicker(0, out_, browser_, list_), -1);
  EXPECT_EQ(Out(), "before");
  EXPECT_EQ(RunDirectoryPicker(1, out_, browser_, list_), 2);
  EXPECT_EQ(Out(), "before") << "a cancelled container browser leaves out as it was";
  EXPECT_EQ(RunDirectoryPicker(2, out_, browser_, list_), -1);
  EXPECT_EQ(out_[0], u'\0');
  EXPECT_EQ(RunDirectoryPicker(3, out_, browser_, list_), -1);
  EXPECT_EQ(RunDirectoryPicker(-1, out_, browser_, list_), -1);
  EXPECT_EQ(ComInitialisationCount(), 0) << "COM is undone after each dialog";
}

TEST_F(DirectoryPickers, AChooserAnswersEachKind) {
  ScriptedChooser chooser(false);
  RegisterDirectoryChooser(&chooser);
  EXPECT_EQ(RunDirectoryPicker(0, out_, browser_, list_), 0);
  EXPECT_EQ(Out(), "example.test");
  EXPECT_EQ(RunDirectoryPicker(1, out_, browser_, list_), 1);
  EXPECT_EQ(Out(), "[organizationalUnit|LDAP://ou=People,dc=example,dc=test]");
  EXPECT_EQ(RunDirectoryPicker(2, out_, browser_, list_), 1);
  const std::string expected =
      "[user|LDAP://cn=Alice,dc=example,dc=test|Alice|alice@example.test];"
      "[group|LDAP://cn=Staff,dc=example,dc=test|Staff|]";
  EXPECT_EQ(Out(), expected);
  EXPECT_EQ(Utf16ToUtf8(list_), expected);
  EXPECT_EQ(chooser.comCountDuringChoice, 1) << "COM is initialised on the calling thread during the dialog";
  EXPECT_EQ(ComInitialisationCount(), 0);

  ScriptedChooser cancelling(true);
  RegisterDirectoryChooser(&cancelling);
  EXPECT_EQ(RunDirectoryPicker(0, out_, browser_, list_), -1);
  EXPECT_EQ(RunDirectoryPicker(1, out_, browser_, list_), 2);
  EXPECT_EQ(RunDirectoryPicker(2, out_, browser_, list_), -1);
  EXPECT_EQ(out_[0], u'\0');
  EXPECT_TRUE(list_.empty()) << "kind 2 starts a new list text";
}

TEST_F(DirectoryPickers, TheObjectListInOutHoldsWholeEntriesOnly) {
  browser_.objects.clear();
  for (int i = 0; i < 30; ++i) {
    browser_.objects.push_back({"user", "LDAP://cn=Person " + std::to_string(i) + ",ou=Generated,dc=example,dc=test",
                                "Person " + std::to_string(i), "p" + std::to_string(i) + "@example.test"});
  }
  ScriptedChooser chooser(false);
  RegisterDirectoryChooser(&chooser);
  ASSERT_EQ(RunDirectoryPicker(2, out_, browser_, list_), 1);
  const std::string out = Out();
  EXPECT_LE(out.size(), 1023u);
  EXPECT_GT(out.size(), 900u);
  EXPECT_EQ(out.back(), ']');
  EXPECT_EQ(Utf16ToUtf8(list_).substr(0, out.size()), out);
  EXPECT_GT(list_.size(), out.size()) << "the list text keeps every entry";
}

}  // namespace
}  // namespace qv
