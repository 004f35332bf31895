// The Details page's rules: local account rows from the record's flags, the
// texts of every lookup result, and the directory rows of a person, with a
// lookup that answers what each case needs. The real lookup against a test
// slapd is in user_directory_test.cpp.
#include "console/information/user_account.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "console/framework/row_tree.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

// "group/key=value/flags" of every row, top down.
std::vector<std::string> Rows(const RowTree& tree) {
  std::vector<std::string> rows;
  for (const TreeRowTree::RowId group : tree.Children(TreeRowTree::kNoRow)) {
    for (const TreeRowTree::RowId row : tree.Children(group)) {
      const TreeRowRecord& r = *tree.Row(row);
      rows.push_back(tree.Row(group)->caption + "/" + r.caption + "=" + r.secondText + "/" + std::to_string(r.flags));
    }
  }
  return rows;
}

bool HasRow(const RowTree& tree, const std::string& row) {
  const std::vector<std::string> rows = Rows(tree);
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

class UserAccountTest : public ::testing::Test {
 protected:
  UserAccountTest() {
    auto directory = std::make_unique<DomainWorkGroup>("example.test", 5, nullptr);
    directory->flags |= kDwgDirectoryEnabled;
    model.AppendDomain(std::move(directory));
    user = model.AppendNode(test::MakeNode(0, 50, "alice", 5));
    user->optionsA |= kDdOptionDirectoryLookup;
    lookup = [this](EngineData&, const DomainWorkGroup& domain, const std::string& name, DirectoryPerson& out,
                    int32_t&) {
      ++lookups;
      askedDomain = domain.Name();
      askedName = name;
      out = person;
      return answer;
    };
  }
  AccountPage Fill(RowTree& tree) { return FillAccountPage(tree, *user, model, lookup); }

  EngineData model;
  DynamicData* user = nullptr;
  DirectoryLookup lookup;
  DirectoryPerson person;
  int answer = 1;
  int lookups = 0;
  std::string askedDomain, askedName;
};

TEST_F(UserAccountTest, APersonFillsTheFiveGroups) {
  person.fullName = "Alice Admin";
  person.loginName = "alice";
  person.locked = true;
  person.expires = 46000.5;  // 2025-12-09: passed
  person.lastLogin = 45500;
  person.badLogins = 2;
  person.groups = "CN=Admins|CN=Staff,OU=Groups";
  RowTree tree;
  const AccountPage page = Fill(tree);
  EXPECT_EQ(page.result, 1);
  EXPECT_EQ(page.text, "Account information from domain 'example'");
  EXPECT_EQ(askedDomain, "example");
  EXPECT_EQ(askedName, "alice");
  std::vector<std::string> groups;
  for (const TreeRowTree::RowId row : tree.Children(TreeRowTree::kNoRow)) {
    groups.push_back(tree.Row(row)->caption);
    EXPECT_EQ(tree.Row(row)->flags, kAccountGroupFlags);
    EXPECT_EQ(tree.Row(row)->imageIndex, kAccountGroupImage);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"Account", "Overview", "Groups", "Contact", "Login"}));
  for (const char* row : {"Account/Disabled=No/0", "Account/Password requried=No/1024",
                          "Account/The account is locked =Yes/1024", "Overview/Full name=Alice Admin/0",
                          "Overview/Login name=alice/0", "Groups/Admins=/0", "Groups/Staff,OU=Groups=/0",
                          "Login/Expires=2025-12-09 12:00:00/1024", "Login/Login errors=2/0",
                          "Login/Last failed login=<Never>/0", "Login/Last logoff=<Never>/0"}) {
    EXPECT_TRUE(HasRow(tree, row)) << row;
  }
}

TEST_F(UserAccountTest, AnAccountThatNeverExpires) {
  RowTree tree;
  Fill(tree);
  EXPECT_TRUE(HasRow(tree, "Login/Expires=<Does not expire>/0"));
  EXPECT_TRUE(HasRow(tree, "Login/Last login=<Never>/0"));
  EXPECT_EQ(tree.Children(tree.Children(TreeRowTree::kNoRow)[2]).size(), 0u) << "no groups";
  // An expiry still ahead is not red.
  person.expires = DateTime::Now().Value() + 30;
  RowTree later;
  Fill(later);
  EXPECT_TRUE(HasRow(later, "Login/Expires=" + DirectoryDateText(person.expires, "") + "/0"));
}

TEST_F(UserAccountTest, FailuresShowTheirOwnTextAndNoRows) {
  const struct {
    int result;
    const char* text;
  } cases[] = {{0, "Unspecified error"},
               {-1, "Directory error: Could not get user object"},
               {-2, "Directory error: Could not connect to the user object"},
               {-3, "Directory error: The directory returned more than one user to one unique logon name!"},
               {-4, "Directory error: User not found"},
               {-5, "Directory error: Could not retrieve data"},
               {-6, "Directory error: Could not connect"},
               {-7, "Quorvantis Server Monitoring Error: Directory connector could not be loaded"}};
  for (const auto& c : cases) {
    answer = c.result;
    RowTree tree;
    const AccountPage page = Fill(tree);
    EXPECT_EQ(page.result, c.result);
    EXPECT_EQ(page.text, c.text);
    EXPECT_EQ(tree.Size(), 0u) << c.result;
  }
}

TEST_F(UserAccountTest, LookupSwitchedOffAsksNothing) {
  user->optionsA &= ~kDdOptionDirectoryLookup;
  RowTree tree;
  EXPECT_EQ(Fill(tree).text, "Directory lookup disabled");
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(tree.Size(), 0u);
}

TEST_F(UserAccountTest, LocalUsersShowTheirStoredFlags) {
  user->basic.domainId = static_cast<uint16_t>(-2);
  user->SetDescription("Alice Admin");
  user->optionsA &= ~kDdOptionLocalAccounts;
  RowTree tree;
  EXPECT_EQ(Fill(tree).text, "Account lookup disabled");
  user->optionsA |= kDdOptionLocalAccounts;
  EXPECT_EQ(Fill(tree).text, "Directory information not available");
  user->flags |= kDdUserLocalAccountInfo | kDdUserPasswordExpires | kDdUserPasswordRequired;
  const AccountPage page = Fill(tree);
  EXPECT_EQ(page.text, "Local user account information from the local computer");
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"Password/Changeable=No/1024", "Password/Expires=Yes/1024",
                                                  "Password/Required=Yes/256", "Overview/Name=Alice Admin (alice)/0"}));
  EXPECT_EQ(lookups, 0);
}

TEST_F(UserAccountTest, DirectoryDates) {
  EXPECT_EQ(DirectoryDateText(25569, "<Never>"), "<Never>");
  EXPECT_EQ(DirectoryDateText(0, "<Never>"), "<Never>");
  EXPECT_EQ(DirectoryDateText(25569.5, "<Never>"), "1970-01-01 12:00:00");
}

}  // namespace
}  // namespace qv
