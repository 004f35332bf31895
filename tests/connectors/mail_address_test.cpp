#include "common/connectors/mail_address.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(MailAddressList, EntriesOfARecipientText) {
  struct Case {
    std::string text;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"a@x.com", {"a@x.com"}},
      {"a@x.com;b@x.com , c@x.com", {"a@x.com", "b@x.com", "c@x.com"}},
      // Both separators count, whatever follows.
      {"a@x.com, b@x.com;c@x.com", {"a@x.com", "b@x.com", "c@x.com"}},
      {"Jane Doe <jdoe@corp.local>", {"Jane Doe <jdoe@corp.local>"}},
      // An unquoted comma inside a name, with and without other entries.
      {"Doe, Jane <jdoe@corp.local>", {"Doe, Jane <jdoe@corp.local>"}},
      {"ops@x.com, Doe, Jane <jdoe@corp.local>, b@x.com",
       {"ops@x.com", "Doe, Jane <jdoe@corp.local>", "b@x.com"}},
      {"Doe, Jr., Jane <jdoe@corp.local>", {"Doe, Jr., Jane <jdoe@corp.local>"}},
      // A word without an address before a bare address stays its own entry.
      {"postmaster, ops@x.com", {"postmaster", "ops@x.com"}},
      // A ";" ends a name: what follows it is another entry.
      {"Doe; Jane <jdoe@corp.local>", {"Doe", "Jane <jdoe@corp.local>"}},
      // Separators inside quotes, angle brackets and comments do not split.
      {"\"Doe; Jane, Ops\" <jdoe@corp.local>;b@x.com", {"\"Doe; Jane, Ops\" <jdoe@corp.local>", "b@x.com"}},
      {"\"Say \\\"hi\\\", Jane\" <j@x.com>, b@x.com", {"\"Say \\\"hi\\\", Jane\" <j@x.com>", "b@x.com"}},
      {"Jane <j,d@x.com>;b@x.com", {"Jane <j,d@x.com>", "b@x.com"}},
      {"j@x.com (Doe, Jane; Ops), b@x.com", {"j@x.com (Doe, Jane; Ops)", "b@x.com"}},
      // Openings never closed are plain characters.
      {"\"Doe, Jane <j@x.com>; b@x.com", {"\"Doe, Jane <j@x.com>", "b@x.com"}},
      {"Jane <j@x.com; b@x.com", {"Jane <j@x.com", "b@x.com"}},
      // Empty entries, blanks and control characters.
      {";a@x.com;;\t; ", {"a@x.com"}},
      {" ; , ", {}},
      {"", {}},
      {"a@x.com\r\nRCPT TO:<evil@x.com>", {"a@x.comRCPT TO:<evil@x.com>"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MailAddress::SplitList(c.text), c.entries) << c.text;
  }
}

TEST(MailAddressList, AddressOfAnEntry) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"jdoe@corp.local", "jdoe@corp.local"},
      {"  jdoe@corp.local\t", "jdoe@corp.local"},
      {"Jane Doe <jdoe@corp.local>", "jdoe@corp.local"},
      {"jane doe <jdoe@corp.local>", "jdoe@corp.local"},
      {"Doe, Jane < jdoe@corp.local >", "jdoe@corp.local"},
      {"<jdoe@corp.local>", "jdoe@corp.local"},
      // Brackets inside a quoted name are part of the name.
      {"\"Jane <boss@x.com>\" <jdoe@corp.local>", "jdoe@corp.local"},
      {"\"john smith\"@corp.local", "\"john smith\"@corp.local"},
      {"jdoe@corp.local (Jane Doe)", "jdoe@corp.local"},
      {"Jane <jdoe@corp.local", "jdoe@corp.local"},
      {"jdoe@corp.local>", "jdoe@corp.local"},
      {"Jane Doe <jdoe@corp.local>\r\nDATA", "jdoe@corp.local"},
      {"", ""},
  };
  for (const auto& [entry, address] : cases) {
    EXPECT_EQ(MailAddress::AddressOf(entry), address) << entry;
  }
}

// The rule for a typed address: an "@" with a mailbox and a domain around
// it, read from the entry's address; empty when legal, else why not.
TEST(MailAddressList, AddressRefusalSaysWhatIsMissing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"jdoe@corp.local", ""},
      {"Jane Doe <jdoe@corp.local>", ""},
      {"\"john smith\"@corp.local", ""},
      {"notanaddress", "it holds no \"@\""},
      {"", "it holds no \"@\""},
      {"Jane Doe <janedoe>", "it holds no \"@\""},
      {"@corp.local", "nothing comes before its \"@\""},
      {"jdoe@", "nothing comes after its \"@\""},
      {"Jane <jdoe@> (at corp)", "nothing comes after its \"@\""},
  };
  for (const auto& [entry, refusal] : cases) {
    EXPECT_EQ(MailAddress::AddressRefusal(entry), refusal) << entry;
  }
}

}  // namespace
}  // namespace qv
