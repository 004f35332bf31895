#include "common/base/text_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using namespace TextTools;

TEST(TextOrEmpty, NullGivesEmptyText) {
  EXPECT_EQ(TextOrEmpty(nullptr), "");
  EXPECT_EQ(TextOrEmpty("abc"), "abc");
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan) {
  struct Case {
    std::string text, find, replacement, expected;
  };
  const std::vector<Case> cases = {
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "x", "abc"},
      {"abc", "z", "x", "abc"},
      {"a.b.c", ".", "..", "a..b..c"},  // the replacement holds the find text: not expanded again
      {"xAx", "a", "b", "xAx"},         // case-sensitive
      {"", "a", "b", ""},
      {"abab", "ab", "", ""},
      {"name.ydb", ".ydb", "", "name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.expected) << c.text << " / " << c.find;
  }
}

TEST(ReplaceTag, StripsOpeningAndClosingTags) {
  EXPECT_EQ(ReplaceTag("a<div class=x>b</div>c", "div", "\""), "a\"b\"c");
  // A longer tag name that starts with the same letters matches too.
  EXPECT_EQ(ReplaceTag("<divider>x", "div", ""), "x");
  // An opening tag without ">" loses only "<div".
  EXPECT_EQ(ReplaceTag("a<div class=x", "div", "\""), "a class=x");
  EXPECT_EQ(ReplaceTag("no tags here", "div", "\""), "no tags here");
  EXPECT_EQ(ReplaceTag("<span>a</span><span>b</span>", "span", "'"), "'a''b'");
  // Dropping an unclosed "<div" can join a new one; it goes as well.
  EXPECT_EQ(ReplaceTag("x<<divdiv", "div", "\""), "x");
  EXPECT_EQ(ReplaceTag("x<d<divivy", "div", "\""), "xy");
}

TEST(ReplaceTag, KeepsALongRestAfterTheTag) {
  const std::string rest(5000, 'x');
  EXPECT_EQ(ReplaceTag("<font color='blue'>" + rest, "font", ""), rest);
}

TEST(ReplaceTag, EndsWhenTheReplacementContainsTheTag) {
  EXPECT_EQ(ReplaceTag("a<div>b<div>c", "div", "<div>"), "a<div>b<div>c");
  EXPECT_EQ(ReplaceTag("<div x>", "div", "[<div>]"), "[<div>]");
  EXPECT_EQ(ReplaceTag("<div", "div", "<div"), "");
}

TEST(HtmlToText, TurnsFragmentsIntoPlainText) {
  struct Case {
    std::string html, expected;
  };
  const std::vector<Case> cases = {
      {"<b>x</b><br />y", "\"x\"\r\ny"},
      {"<i></i>", ""},
      {"<b></b>", ""},
      {"a<hr />b", "a\r\n\r\nb"},
      {"<ul><li>one</li></ul>", "<ul>    one</ul>"},
      {"<u>u</u><small>s</small>", "us"},
      {"<span style='font-size: 1.5em;'><b>Mon</b> on <font color='blue'>srv</font></span>", "'\"Mon\" on srv'"},
      {"<div>d</div>", "\"d\""},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToText(c.html), c.expected) << c.html;
}

TEST(HtmlToText, DecodesTheEscapedCharactersLastInOnePass) {
  struct Case {
    std::string html, expected;
  };
  const std::vector<Case> cases = {
      {"<b>a&amp;b</b>", "\"a&b\""},
      {"&lt;script&gt;alert(1)&lt;/script&gt;", "<script>alert(1)</script>"},
      {"&quot;x&#39; &lt;y&gt;", "\"x' <y>"},
      // One pass: an escaped entity reads as the entity, not its character.
      {"&amp;lt;", "&lt;"},
      // Entities the escape never writes stay as they are.
      {"&nbsp;&copy;&", "&nbsp;&copy;&"},
      // A decoded "<b>" is text, never markup turned into quotes.
      {"&lt;b&gt;", "<b>"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToText(c.html), c.expected) << c.html;
}

TEST(EscapeHtml, EscapesMarkupDropsControlBytesAndMendsBadUtf8) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b", "a&amp;b"},
      {"\"x' <y>", "&quot;x&#39; &lt;y&gt;"},
      {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
      {std::string("a\x01" "b\x1f\x7f", 5) + std::string(1, '\0') + "c", "abc"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"bad\xFF" "byte", "bad\xEF\xBF\xBD" "byte"},
      {"cut\xC3", "cut\xEF\xBF\xBD"},
      {"overlong\xC0\xAF", "overlong\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate\xED\xA0\x80", "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.expected) << c.text;
  // What the escape writes, the plain rendering reads back.
  for (const std::string text : {"<script>alert(1)</script>", "a&b", "\"x' <y>", "&amp;"}) {
    EXPECT_EQ(HtmlToText(EscapeHtml(text)), text);
  }
}

TEST(CutToken, CutsAtTheFirstDelimiter) {
  std::string text = "a;b;c";
  bool found = false;
  EXPECT_EQ(CutToken(text, ";", found), "a");
  EXPECT_TRUE(found);
  EXPECT_EQ(text, "b;c");

  text = "abc";
  found = true;
  EXPECT_EQ(CutToken(text, ";", found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(text, "abc");

  text = "a::b";
  EXPECT_EQ(CutToken(text, "::", found), "a");
  EXPECT_EQ(text, "b");

  text = "abc";
  EXPECT_EQ(CutToken(text, "", found), "");
  EXPECT_FALSE(found);
}

TEST(Split, TrimsPartsAndHonoursTheLimit) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Split("a;b;;c", ";"), (V{"a", "b", "", "c"}));
  EXPECT_EQ(Split("a;b", ";"), (V{"a", "b"}));
  EXPECT_EQ(Split("a;", ";"), (V{"a", ""}));
  EXPECT_EQ(Split("", ";"), (V{""}));
  EXPECT_EQ(Split("a;b;c", ";", 2), (V{"a", "b"}));
  EXPECT_EQ(Split("a;b", ";", 1), (V{"a"}));
  EXPECT_EQ(Split("a;b", ";", 0), (V{"a"}));
  EXPECT_EQ(Split("a;b", ";", -5), (V{"a"}));
  EXPECT_EQ(Split("abc", ";", 1), (V{"abc"}));  // no delimiter: the rest is the one part
  EXPECT_EQ(Split(" a \t; \r\nb ", ";"), (V{"a", "b"}));
  EXPECT_EQ(Split("a b", ""), (V{"a b"}));  // an empty delimiter never occurs
}

TEST(AppendWithSeparator, SeparatesOnlyAfterText) {
  std::string text;
  AppendWithSeparator(text, "a", ", ");
  AppendWithSeparator(text, "b", ", ");
  EXPECT_EQ(text, "a, b");
  std::string empty;
  AppendWithSeparator(empty, "", ", ");
  AppendWithSeparator(empty, "x", ", ");
  EXPECT_EQ(empty, "x");
}

TEST(WildcardMatchCase, MatchesStarsAndQuestionMarks) {
  struct Case {
    std::string pattern, text;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"a?c", "abc", true},     {"a?c", "a.c", false},    {"*.txt", "x.txt", true},
      {"*.txt", ".txt", true},  {"*.txt", "x.tx", false}, {"a*", "a", true},
      {"*", "", true},          {"", "", true},           {"", "a", false},
      {"ab", "abc", false},     {"abc", "ab", false},     {"ab**", "ab", true},
      {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false}, {"*b", "aab", true},
      {"A*", "abc", false},     {"srv*", "srv01", true},  {"*?", "", false},
      {"*x*", "abc", false},    {"?*", "a", true},        {"*a*a*a*a*a*b", std::string(40, 'a'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatchCase(c.pattern, c.text), c.expected) << c.pattern << " vs " << c.text;
  }
}

TEST(WildcardMatchCase, ManyStarsOnALongTextStayFast) {
  const std::string text(500, 'a');
  EXPECT_FALSE(WildcardMatchCase("*a*a*a*a*a*a*a*a*a*a*a*b", text));
  EXPECT_TRUE(WildcardMatchCase("*a*a*a*a*a*a*a*a*a*a*a*", text));
}

TEST(MatchWildcard, IgnoresAsciiCase) {
  EXPECT_EQ(MatchWildcard("SRV01", "srv*"), 1);
  EXPECT_EQ(MatchWildcard("srv01", "SRV0?"), 1);
  EXPECT_EQ(MatchWildcard("pc01", "srv*"), -1);
}

TEST(MatchesPatternList, SplitsAtCommaAndSemicolon) {
  EXPECT_TRUE(MatchesPatternList("srv*; pc1", "SRV01", true, false));
  EXPECT_TRUE(MatchesPatternList("srv*; pc1", "pc1", true, false));
  EXPECT_FALSE(MatchesPatternList("srv*; pc1", "pc10", true, false));
  EXPECT_TRUE(MatchesPatternList("srv*; pc1", "pc10", true, true));
  EXPECT_TRUE(MatchesPatternList("s*v", "svc01", false, true));  // prefix mode drops inner stars: "sv*"
  EXPECT_FALSE(MatchesPatternList("s*v", "server", false, true));
  EXPECT_FALSE(MatchesPatternList("", "anything", true, false));
  EXPECT_FALSE(MatchesPatternList(" , ;", "anything", true, false));
  EXPECT_TRUE(MatchesPatternList("a, b ,c", "c", false, false));
}

TEST(TextChecksum, WeightsBytesByPosition) {
  EXPECT_EQ(TextChecksum(""), 0u);
  EXPECT_EQ(TextChecksum("A"), 130u);
  // Positions 1..4 shift by 1, 2, 3, 0.
  EXPECT_EQ(TextChecksum("AAAA"), 65u * 2 + 65u * 4 + 65u * 8 + 65u);
  // A byte above 127 counts negative.
  EXPECT_EQ(TextChecksum("\xFF"), static_cast<std::uint32_t>(-2));
  EXPECT_NE(TextChecksum("server1"), TextChecksum("server2"));
}

TEST(CollapseBackslashes, ReducesEveryRunToOne) {
  EXPECT_EQ(CollapseBackslashes("C:\\\\Windows\\\\\\\\System32"), "C:\\Windows\\System32");
  EXPECT_EQ(CollapseBackslashes("\\\\\\"), "\\");
  EXPECT_EQ(CollapseBackslashes("a\\b"), "a\\b");
  EXPECT_EQ(CollapseBackslashes(""), "");
}

TEST(TextHelpers, LowerCaseAndTrimAreAscii) {
  EXPECT_EQ(ToLowerAscii("AbC-\xC3\x84"), "abc-\xC3\x84");
  EXPECT_EQ(Trim("  \t x y \r\n"), "x y");
  EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");
  EXPECT_EQ(Trim(" \t"), "");
}

TEST(TextHelpers, CaseFoldedComparisonsAreAscii) {
  EXPECT_TRUE(EqualsIgnoringCaseAscii("Node-7", "nODE-7"));
  EXPECT_TRUE(EqualsIgnoringCaseAscii("", ""));
  EXPECT_FALSE(EqualsIgnoringCaseAscii("node", "nodes"));
  EXPECT_FALSE(EqualsIgnoringCaseAscii("a[", "A{"));  // '[' and '{' differ by 32 but are no letters
  EXPECT_FALSE(EqualsIgnoringCaseAscii("\xC3\x84", "\xC3\xA4"));  // no folding beyond ASCII
  EXPECT_TRUE(EndsWithIgnoringCaseAscii("Main.YDB", ".ydb"));
  EXPECT_TRUE(EndsWithIgnoringCaseAscii(".xml", ".XML"));
  EXPECT_FALSE(EndsWithIgnoringCaseAscii("xml", ".xml"));
  EXPECT_FALSE(EndsWithIgnoringCaseAscii("main.ydb.bak", ".ydb"));
}

}  // namespace
}  // namespace qv
