#include "common/records/wmi_object_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/format_tools.h"

namespace qv {
namespace {

const std::string kProcess =
    "instance of Win32_Process {\n\tName = \"notepad.exe\";\n\tProcessId = 1234;\n};";

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  SplitWmiObjectText(text, lines);
  return lines;
}

TEST(SplitWmiObjectText, CutsPropertyLinesWithoutSeparatorsOrIndent) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"no brace here; at all;", {}},
      {kProcess, {"Name = \"notepad.exe\"", "ProcessId = 1234"}},
      {"\ninstance of X\n{\n\tA = 1;\n};\n", {"A = 1"}},  // the brace on a line of its own
      {"instance of X {\n};", {}},                        // no properties
      {"{", {}},                                          // the text ends in the brace
      {"{\n\tA = 1", {}},                                 // no ";" left
      {"{\n\tA = \"x;abc\";\n};", {"A = \"x", "c\""}},  // a value holding ";" is cut there
      {"{\n\tA = 1;\n\tB = 2;\n\tC = 3;\n};", {"A = 1", "B = 2", "C = 3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.lines) << c.text;
}

TEST(SplitWmiObjectText, AppendsToWhatTheListHolds) {
  std::vector<std::string> lines = {"kept"};
  SplitWmiObjectText(kProcess, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"kept", "Name = \"notepad.exe\"", "ProcessId = 1234"}));
}

TEST(WmiLineValue, TakesTheTrimmedUnquotedTextAfterTheEquals) {
  struct Case {
    std::string line, value;
  };
  const std::vector<Case> cases = {
      {"Caption = \"Intel\"", "Intel"},
      {"Count = 5", "5"},
      {"Count= 5", ""},          // no blank before "="
      {"Count =", ""},           // nothing after it
      {"Count =   ", ""},
      {"Name = \"\"", ""},
      {"Name = \"", ""},         // a lone quote
      {"Name = \"open", "ope"},  // the last character goes whatever it is
      {"A=b = c", "b = c"},      // after the first "=", once the line holds " ="
      {"Path = \"C:\\\\Windows\"", "C:\\\\Windows"},  // escapes are kept
  };
  for (const Case& c : cases) EXPECT_EQ(WmiLineValue(c.line), c.value) << c.line;
}

TEST(GetWmiPropertyValue, FindsTheFirstOccurrenceIgnoringCase) {
  const std::string service =
      "instance of Win32_Service {\n\tDisplayName = \"Print Spooler\";\n\tName = \"Spooler\";\n\tState = "
      "\"Running\";\n};";
  struct Case {
    std::string name, value;
  };
  const std::vector<Case> cases = {
      {"State", "Running"},
      {"state", "Running"},
      {"Name", "Print Spooler"},  // DisplayName comes first and ends in Name
      {"Missing", ""},
      {"", "Print Spooler"},      // an empty name finds the first property
  };
  for (const Case& c : cases) EXPECT_EQ(GetWmiPropertyValue(service, c.name), c.value) << c.name;
  EXPECT_EQ(GetWmiPropertyValue(kProcess, "ProcessId"), "1234");
}

TEST(GetWmiPropertyValue, NeedsASemicolonWithinTheFirst1024Characters) {
  // After the "=": a blank, the quote, the x's, the quote, the ";".
  const std::string near = "{\n\tA = \"" + std::string(1020, 'x') + "\";\n};";
  EXPECT_EQ(GetWmiPropertyValue(near, "A"), std::string(1020, 'x'));
  const std::string far = "{\n\tA = \"" + std::string(1021, 'x') + "\";\n};";
  EXPECT_EQ(GetWmiPropertyValue(far, "A"), "");
  EXPECT_EQ(GetWmiPropertyValue("A = 5", "A"), "");
  EXPECT_EQ(GetWmiPropertyValue("A = ;", "A"), "");
}

TEST(FindWmiPropertyValue, MatchesOnlyLinesThatBeginWithTheName) {
  const std::vector<std::string> lines = {"DisplayName = \"Print Spooler\"", "Name = \"Spooler\"", "StartMode = \"Auto\""};
  EXPECT_EQ(FindWmiPropertyValue(lines, "Name"), "Spooler");
  EXPECT_EQ(FindWmiPropertyValue(lines, "startmode"), "Auto");
  EXPECT_EQ(FindWmiPropertyValue(lines, "Start"), "");  // "Start =" begins no line
  EXPECT_EQ(FindWmiPropertyValue(lines, "State"), "");
  EXPECT_EQ(FindWmiPropertyValue({}, "Name"), "");
}

TEST(ParseWmiSelectFields, ReadsTheFirstTwoFields) {
  struct Case {
    std::string query;
    int result;
    std::string first, second;
  };
  const std::string untouched = "?";
  const std::vector<Case> cases = {
      {"SELECT Name, ProcessId FROM Win32_Process", 1, "Name", "ProcessId"},
      {"SELECT Name,ProcessId FROM Win32_Process", 1, "Name", "ProcessId"},
      {"SELECT  Name , ProcessId  FROM X", 1, "Name", "ProcessId"},
      {"SELECT Name, ProcessId", 0, "Name", "ProcessId"},   // ends after the second field
      {"select Name, ProcessId FROM X", 0, untouched, untouched},  // the prefix is case-sensitive
      {"SELECT * FROM Win32_Process", 0, untouched, untouched},    // no ","
      {"SELECT ,Name FROM X", 0, untouched, untouched},            // "," at the eighth character
      {"SELECT", 0, untouched, untouched},
  };
  for (const Case& c : cases) {
    std::string first = untouched;
    std::string second = untouched;
    EXPECT_EQ(ParseWmiSelectFields(c.query, first, second), c.result) << c.query;
    EXPECT_EQ(first, c.first) << c.query;
    EXPECT_EQ(second, c.second) << c.query;
  }
}

TEST(FormatWmiObjectLine, BuildsOneLinePerObjectByItsPropertyCount) {
  struct Case {
    std::string query, objectText, line;
  };
  const std::vector<Case> cases = {
      {"SELECT Name, ProcessId FROM Win32_Process", kProcess, "[notepad.exe]|1234"},
      {"SELECT ProcessId, Name FROM Win32_Process", kProcess, "[1234]|notepad.exe"},
      {"SELECT * FROM Win32_Process", kProcess, ""},  // two properties but no field names
      {"SELECT Caption FROM Win32_Processor", "instance of Win32_Processor {\n\tCaption = \"Intel\";\n};", "Intel"},
      {"SELECT * FROM X", "instance of X {\n\tA = 1;\n\tB = \"two\";\n\tC = 3;\n};", "1"},
      {"SELECT * FROM X", "instance of X {\n};", ""},
      {"SELECT * FROM X", "no object", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"before"};
    EXPECT_EQ(FormatWmiObjectLine(c.query, c.objectText, lines), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"before", c.line})) << c.query << " / " << c.objectText;
  }
}

TEST(ParseCimDateTime, ReadsTheFirstFourteenCharacters) {
  struct Case {
    std::string text;
    CivilDateTime civil;
  };
  const std::vector<Case> cases = {
      {"20101231235959.000000+060", {2010, 12, 31, 23, 59, 59, 0}},
      {"20101231235959.999999-300", {2010, 12, 31, 23, 59, 59, 0}},  // milliseconds and zone not read
      {"19991231000000.", {1999, 12, 31, 0, 0, 0, 0}},                 // 15 characters are enough
      {"2010123123xx59.000000+000", {2010, 12, 31, 23, 0, 59, 0}},     // a part that is no number is 0
  };
  for (const Case& c : cases) {
    const DateTime expected = *DateTime::FromCivil(c.civil);
    EXPECT_EQ(ParseCimDateTime(c.text).Value(), expected.Value()) << c.text;
  }
  EXPECT_EQ(ParseCimDateTime("20101231235959").Value(), 0.0);  // 14 characters
  EXPECT_EQ(ParseCimDateTime("").Value(), 0.0);
}

TEST(ParseCimDateTime, PartsThatFormNoDateOrTimeAreADateConversionError) {
  for (const std::string text : {"20100031120000.000000+000", "20101301120000.000000+000",
                                 "20100230120000.000000+000", "20101231250000.000000+000",
                                 "20101231126000.000000+000", "****1231120000.000000+000"}) {
    EXPECT_THROW(ParseCimDateTime(text), FormatTools::DateConversionError) << text;
  }
}

}  // namespace
}  // namespace qv
