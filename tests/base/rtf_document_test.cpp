// The notes' RTF subset: what the reader takes from real RTF, what it marks
// as beyond the subset, and the round trip through the writer.
#include "common/base/rtf_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(RtfDocument, ReadsParagraphsStylesAndCharacters) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
      "{\\*\\generator Msftedit 5.41;}\\viewkind4\\uc1\\pard\\f0\\fs20 Plain \\b bold\\b0  \\i it\\i0  \\ul u\\ulnone\\par\n"
      "caf\\'e9 \\'80 \\u8364? \\u-10179?\\u-8704? \\{x\\}\\par\n}";
  const RtfDocument doc = ReadRtf(rtf);
  EXPECT_FALSE(doc.beyondSubset);
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.Lines()[0], "Plain bold it u");
  EXPECT_EQ(doc.Lines()[1], "caf\u00e9 \u20ac \u20ac \U0001F600 {x}");
  const std::vector<RtfRun>& runs = doc.paragraphs[0].runs;
  ASSERT_GE(runs.size(), 6u);
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(runs[1].text, "bold");
  EXPECT_TRUE(runs[3].italic);
  EXPECT_TRUE(runs[5].underline);
}

TEST(RtfDocument, MarksWhatItCannotShow) {
  const std::vector<std::string> beyond = {
      "{\\rtf1 text{\\pict\\pngblip 89504e47}\\par}",
      "{\\rtf1 \\trowd\\cellx1000 a\\cell\\row}",
      "{\\rtf1 {\\object\\objemb data}}",
      "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt x}}}",
  };
  for (const std::string& rtf : beyond) EXPECT_TRUE(ReadRtf(rtf).beyondSubset) << rtf;
  EXPECT_EQ(ReadRtf("{\\rtf1 text{\\pict 00}\\par}").Lines(), std::vector<std::string>{"text"});
  // Deep nesting, cut input and stray bytes: read as far as they go.
  EXPECT_TRUE(ReadRtf("{\\rtf1 " + std::string(10000, '{')).beyondSubset);
  EXPECT_NO_THROW(ReadRtf("{\\rtf1 \\'"));
  EXPECT_NO_THROW(ReadRtf("{\\rtf1 \\u"));
  EXPECT_EQ(ReadRtf("line one\r\nline two\n").Lines(), (std::vector<std::string>{"line one", "line two"}));
}

TEST(RtfDocument, WritesWhatItReads) {
  RtfDocument doc;
  doc.paragraphs.resize(3);
  doc.paragraphs[0].runs = {RtfRun{"Server room ", false, false, false}, RtfRun{"key", true, false, true}};
  doc.paragraphs[1].runs = {RtfRun{"Grüße {\\} \u20ac \U0001F600", false, true, false}};
  const std::string rtf = WriteRtf(doc);
  for (const char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << "beyond ASCII as \\uN";
  EXPECT_NE(rtf.find("\\u8364?"), std::string::npos);
  const RtfDocument back = ReadRtf(rtf);
  EXPECT_FALSE(back.beyondSubset);
  ASSERT_EQ(back.paragraphs.size(), 3u);
  EXPECT_EQ(back.Lines(), doc.Lines());
  ASSERT_EQ(back.paragraphs[0].runs.size(), 2u);
  EXPECT_TRUE(back.paragraphs[0].runs[1].bold);
  EXPECT_TRUE(back.paragraphs[0].runs[1].underline);
  EXPECT_TRUE(back.paragraphs[1].runs[0].italic);
}

}  // namespace
}  // namespace qv
