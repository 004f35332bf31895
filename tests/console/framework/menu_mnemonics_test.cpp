#include "console/framework/menu_mnemonics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(MenuMnemonicsTest, TheKeyOfACaptionAndItsPlainText) {
  EXPECT_EQ(MnemonicOf("&File"), 'f');
  EXPECT_EQ(MnemonicOf("E&xit"), 'x');
  EXPECT_EQ(MnemonicOf("R&&D"), '\0');  // a plain "&"
  EXPECT_EQ(MnemonicOf("R&&D &notes"), 'n');
  EXPECT_EQ(MnemonicOf("Trailing&"), '\0');
  EXPECT_EQ(MnemonicOf("Plain"), '\0');
  EXPECT_EQ(WithoutMnemonic("E&xit"), "Exit");
  EXPECT_EQ(WithoutMnemonic("R&&D"), "R&D");
  EXPECT_EQ(EscapeMnemonics("R&D & co"), "R&&D && co");
  // A caption that changes keeps its key.
  EXPECT_EQ(WithKeyOf("&Stick", "Unstick"), "Un&stick");
  EXPECT_EQ(WithKeyOf("Un&stick", "Stick"), "&Stick");
  EXPECT_EQ(WithKeyOf("Stick", "Unstick"), "Unstick");
  EXPECT_EQ(WithKeyOf("&Pause", "Go & run"), "Go && run");
}

TEST(MenuMnemonicsTest, EveryCaptionOfAMenuGetsAKeyNoOtherHas) {
  struct Case {
    const char* what;
    std::vector<std::string> in;
    std::vector<std::string> out;
  } cases[] = {
      {"first letters", {"Open", "Refresh", "Exit"}, {"&Open", "&Refresh", "&Exit"}},
      {"own keys are kept, others go around them",
       {"Open", "E&xit", "Export"},
       {"&Open", "E&xit", "&Export"}},
      {"a taken first letter: the next word's", {"Send message", "Shutdown", "Send mail"},
       {"&Send message", "S&hutdown", "Send &mail"}},
      {"no word start free: any letter", {"Ping", "Port", "Pin"}, {"&Ping", "P&ort", "P&in"}},
      {"a caption with one choice left takes it from one with others",
       {"Ping", "Port", "Pp"},
       {"P&ing", "P&ort", "&Pp"}},
      {"a second caption with the same key loses it",
       {"&Copy", "&Clipboard"},
       {"&Copy", "C&lipboard"}},
      {"separators stay empty", {"Open", "", "Options"}, {"&Open", "", "O&ptions"}},
      {"digits serve too", {"A", "A1"}, {"&A", "A&1"}},
      {"a plain & stays plain", {"R&&D"}, {"&R&&D"}},
      {"nothing of its own free: a free key behind it", {"a", "b", "ab"}, {"&a", "&b", "ab (&C)"}},
      {"an earlier caption moves to free a key for a later one",
       {"Ab", "A", "B"},
       {"A&b", "&A", "B (&C)"}},  // "A" needs a: "Ab" moves to b, and "B" has none of its own left
  };
  for (const Case& c : cases) EXPECT_EQ(WithMnemonics(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace qv
