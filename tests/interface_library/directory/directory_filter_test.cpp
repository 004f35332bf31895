#include "interface_library/directory/directory_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(DirectoryFilter, EachKindWrapsThePart) {
  struct Case {
    int kind;
    const char* part;
    const char* filter;
  };
  const Case cases[] = {
      {0, "(cn=a)", "(&(objectClass=user)(objectCategory=person)(cn=a))"},
      {0, "", "(&(objectClass=user)(objectCategory=person))"},
      {1, "", "(&(objectClass=computer))"},
      {2, "", "(&(objectCategory=msExchOrganizationContainer))"},
      {3, "(cn=m*)", "(&(objectCategory=msExchExchangeServer)(cn=m*))"},
      {4, "", "(&(objectCategory=msExchInformationStore))"},
      {5, "(cn=a)", ""},
      {-2, "", ""},
  };
  for (const Case& c : cases) {
    const Result<std::string> filter = SearchFilterOfKind(c.kind, "", c.part);
    ASSERT_TRUE(filter) << c.kind << ": " << filter.GetStatus().Text();
    EXPECT_EQ(*filter, c.filter) << c.kind;
  }
  EXPECT_EQ(*SearchFilterOfKind(-1, "&(objectClass=group)", "(cn=Staff)"), "(&(objectClass=group)(cn=Staff))");
}

TEST(DirectoryFilter, ABarePartIsOneItemWithItsValueEscaped) {
  EXPECT_EQ(*SearchFilterOfKind(0, "", "sAMAccountName=alice"),
            "(&(objectClass=user)(objectCategory=person)(sAMAccountName=alice))");
  // A name cannot add terms, close the filter or become a wildcard.
  EXPECT_EQ(*PrepareFilterPart("sAMAccountName=x)(objectClass=*"), "(sAMAccountName=x\\29\\28objectClass=\\2a)");
  EXPECT_EQ(*PrepareFilterPart("sAMAccountName=*"), "(sAMAccountName=\\2a)");
  EXPECT_EQ(*PrepareFilterPart("cn=back\\slash"), "(cn=back\\5cslash)");
  EXPECT_EQ(*PrepareFilterPart(std::string("cn=a\0b", 6)), "(cn=a\\00b)");
  EXPECT_EQ(*PrepareFilterPart("sAMAccountName="), "(sAMAccountName=)");
  for (const char* refused : {"alice", "=alice", "s AM=x", "cn)(=x"}) {
    EXPECT_FALSE(PrepareFilterPart(refused)) << refused;
  }
}

TEST(DirectoryFilter, AParenthesisedPartMustBeWholeItems) {
  for (const char* accepted : {"(cn=a)", "(cn=a)(sn=b)", "(|(cn=a)(cn=b))", "(cn=a\\29b)", "(!(cn=a))"}) {
    EXPECT_TRUE(PrepareFilterPart(accepted)) << accepted;
  }
  for (const char* refused : {"(cn=a))(objectClass=*", "(cn=a", "(cn=a))", "(cn=a)x", "()", "(cn=\\zz)", "(cn=\\2)"}) {
    EXPECT_FALSE(PrepareFilterPart(refused)) << refused;
  }
}

TEST(DirectoryFilter, AFilterOverTheLimitIsRefusedNotCut) {
  const std::string prefix = "(&(objectClass=user)(objectCategory=person)(cn=";
  const size_t room = kMaxFilterLength - prefix.size() - 2;  // "))"
  const Result<std::string> longest = SearchFilterOfKind(0, "", "(cn=" + std::string(room, 'x') + ")");
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->size(), kMaxFilterLength);
  const Result<std::string> over = SearchFilterOfKind(0, "", "(cn=" + std::string(room + 1, 'x') + ")");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.GetStatus().Code(), StatusCode::kTooLarge);
}

}  // namespace
}  // namespace qv
