#include "interface_library/directory/directory_person.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string Values(const std::vector<LdapNewAttribute>& attributes, const std::string& name) {
  for (const LdapNewAttribute& attribute : attributes) {
    if (attribute.name == name) return attribute.values.front();
  }
  return "<absent>";
}

TEST(DirectoryPerson, StoreAnswers) {
  EXPECT_EQ(PersonStoreAnswer(0), 0);
  EXPECT_EQ(PersonStoreAnswer(68), -1068) << "already exists";
  EXPECT_EQ(PersonStoreAnswer(50), -1050) << "insufficient access";
  EXPECT_EQ(PersonStoreAnswer(-1), -2001) << "the server is down";
  EXPECT_EQ(PersonStoreAnswer(-5), -2005) << "timed out";
}

TEST(DirectoryPerson, NewEntriesNeedOneRelativeName) {
  LDAP_UserData person{};
  for (const char* refused : {"", "New One", "=x", "CN=", "CN=a,OU=b", "CN=a+SN=b", "C N=a"}) {
    EXPECT_TRUE(NewPersonAttributes(person, "user", refused).empty()) << refused;
  }
  const std::vector<LdapNewAttribute> escaped = NewPersonAttributes(person, "user", "CN=Smith\\, Jo\\2b");
  EXPECT_EQ(Values(escaped, "CN"), "Smith, Jo+");
  EXPECT_EQ(Values(escaped, "objectClass"), "user");
}

TEST(DirectoryPerson, OnlySetTextsAndNonzeroNumbersWithAnAttributeAreWritten) {
  LDAP_UserData person{};
  char16_t empty[] = u"";
  char16_t name[] = u"jo";
  char16_t cn[] = u"Other Name";
  person.samAccountName = name;
  person.title = empty;          // an empty text counts as not set
  person.fullName = cn;          // displayName
  person.languages = name;       // no attribute
  person.badLoginAddress = name; // read-only, never written
  person.maxLogins = 3;          // no attribute
  person.logonCount = 9;         // read-only
  const std::vector<LdapNewAttribute> attributes = NewPersonAttributes(person, "user", "CN=Jo");
  std::vector<std::string> names;
  for (const LdapNewAttribute& attribute : attributes) names.push_back(attribute.name);
  EXPECT_EQ(names, (std::vector<std::string>{"objectClass", "CN", "sAMAccountName", "accountExpires", "displayName"}));
}

}  // namespace
}  // namespace qv
