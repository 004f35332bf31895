#include "interface_library/directory/directory_address.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DirectoryAddress, PathsSplitIntoServerAndDn) {
  struct Case {
    const char* path;
    const char* server;
    const char* dn;
  };
  const Case cases[] = {
      {"LDAP://CN=Alice,OU=People,DC=example,DC=test", "", "CN=Alice,OU=People,DC=example,DC=test"},
      {"ldap://dc1.example.test/DC=example,DC=test", "dc1.example.test", "DC=example,DC=test"},
      {"LDAP://dc1:389/CN=a/b,DC=x", "dc1:389", "CN=a/b,DC=x"},
      {"LDAP://CN=a/b,DC=x", "", "CN=a/b,DC=x"},
      {"LDAP://", "", ""},
      {"LDAP://server/", "server", ""},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseDirectoryPath(c.path);
    ASSERT_TRUE(parsed) << c.path;
    EXPECT_EQ(parsed->server, c.server) << c.path;
    EXPECT_EQ(parsed->dn, c.dn) << c.path;
  }
  EXPECT_FALSE(ParseDirectoryPath("CN=Alice,DC=x"));
  EXPECT_FALSE(ParseDirectoryPath("GC://DC=x"));
}

TEST(DirectoryAddress, BindNames) {
  EXPECT_EQ(DirectoryBindName("alice", "example.test"), "alice@example.test");
  EXPECT_EQ(DirectoryBindName("alice@other.test", "example.test"), "alice@other.test");
  EXPECT_EQ(DirectoryBindName("EXAMPLE\\alice", "example.test"), "EXAMPLE\\alice");
  EXPECT_EQ(DirectoryBindName("cn=Alice,dc=example,dc=test", "example.test"), "cn=Alice,dc=example,dc=test");
  EXPECT_EQ(DirectoryBindName("alice", ""), "alice");
}

TEST(DirectoryAddress, DomainOfANamingContext) {
  EXPECT_EQ(DomainOfNamingContext("DC=example,DC=test"), "example.test");
  EXPECT_EQ(DomainOfNamingContext("ou=x, dc=a,dc=b,dc=c"), "a.b.c");
  EXPECT_EQ(DomainOfNamingContext("o=Example"), "");
}

}  // namespace
}  // namespace qv
