#include "common/presentation/html_engine.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::ReadFile;
using test::WriteFile;

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static const char* kDigits = "0123456789abcdef";
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

struct RecordingOpener : DocumentOpener {
  void OpenDocument(const std::string& path) override { opened.push_back(path); }
  std::vector<std::string> opened;
};

struct RecordingClipboard : ClipboardSink {
  void SetText(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

class HtmlEngineTest : public ::testing::Test {
 protected:
  // 2026-12-14 09:05:07 on the manual clock.
  HtmlEngineTest() : clock_(*DateTime::FromCivil({2026, 12, 14, 9, 5, 7, 0})), engine_(clock_, &opener_, &clipboard_) {}

  std::string PagePath() const { return (folder_.Path() / "page.html").string(); }
  // The body written after the prelude (up to the end of the file), with the
  // file's CR LF read back as "\n".
  std::string Body() {
    std::string bytes = ReadFile(PagePath());
    const std::string bodyTag = "<body leftmargin='0' topmargin='0' marginwidth='0' marginheight='0' >\r\n";
    const std::size_t at = bytes.find(bodyTag);
    std::string body = at == std::string::npos ? bytes : bytes.substr(at + bodyTag.size());
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
      out += body[i];
    }
    return out;
  }

  test::TempFolder folder_;
  test::ManualClock clock_;
  RecordingOpener opener_;
  RecordingClipboard clipboard_;
  HTMLEngine engine_;
};

TEST_F(HtmlEngineTest, PreludeAndStyleSheetAreTheFixedBytes) {
  EXPECT_EQ(HTMLEngine::StyleSheet().size(), 1056u);
  EXPECT_EQ(Sha256Hex(HTMLEngine::StyleSheet()), "840946e2d15671935de7793758cd8b004f799fba76f319109ea9bcda6d1c4bb0");

  ASSERT_EQ(engine_.Open(PagePath(), "Domain report", true, "<meta name='x' content='y'>"), 1);
  EXPECT_EQ(engine_.FileName(), PagePath());
  EXPECT_EQ(engine_.Close(false), 1);
  const std::string expected =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
      "<html>\r\n<head>\r\n<title>KX Software | Quorvantis Server Monitoring | Domain report</title>"
      "<!-- Quorvantis Server Monitoring HTML Engine v1.6.322 -->"
      "<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>"
      "<meta name='x' content='y'>\r\n"
      "<style type='text/css'>" +
      std::string(HTMLEngine::StyleSheet()) +
      "</style>\r\n"
      "</head>\r\n"
      "<body leftmargin='0' topmargin='0' marginwidth='0' marginheight='0' >\r\n"
      "</body></html>";
  EXPECT_EQ(ReadFile(PagePath()), expected);
  EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(HtmlEngineTest, WithoutHeadTextOrSheetThePreludeGoesStraightToTheBody) {
  ASSERT_EQ(engine_.Open(PagePath(), "t", false, ""), 1);
  ASSERT_EQ(engine_.Close(true), 1);
  const std::string bytes = ReadFile(PagePath());
  EXPECT_NE(bytes.find("charset=utf-8'></head>\r\n<body "), std::string::npos);
  EXPECT_EQ(bytes.find("<style"), std::string::npos);
  EXPECT_EQ(opener_.opened, std::vector<std::string>{PagePath()});
}

TEST_F(HtmlEngineTest, OpenTwiceWithoutADocumentAndUnwritableFile) {
  EXPECT_EQ(engine_.WriteLine("x", false), -2);
  EXPECT_EQ(engine_.Close(false), -2);
  EXPECT_EQ(engine_.WriteCell("x", 0, false, ""), -2);
  EXPECT_EQ(engine_.CloseTag("p"), -2);
  EXPECT_EQ(engine_.WriteRatioBar("", 1, 1), -2);
  EXPECT_EQ(engine_.Open((folder_.Path() / "missing" / "page.html").string(), "t", false, ""), -1);
  EXPECT_FALSE(engine_.IsOpen());
  ASSERT_EQ(engine_.Open(PagePath(), "first", false, ""), 1);
  EXPECT_EQ(engine_.Open(PagePath(), "second", false, ""), -2);
  ASSERT_EQ(engine_.Close(false), 1);
  EXPECT_NE(ReadFile(PagePath()).find("| first</title>"), std::string::npos);
  EXPECT_EQ(ReadFile(PagePath()).find("second"), std::string::npos);
}

TEST_F(HtmlEngineTest, TagsWriteTheirKnownAttributes) {
  ASSERT_EQ(engine_.Open(PagePath(), "t", false, ""), 1);
  struct Case {
    std::string tag, cssClass;
    bool keepOpen;
    std::string content, extra, values;
  };
  const std::vector<Case> cases = {
      {"table", "ReportContent", true, "", "", "2,0,0,80%"},
      {"br", "", false, "", "", ""},
      {"BR", "", true, "", "", ""},
      {"area", "", true, "", "", "a,rect"},
      {"a", "", false, "link", "", "x.html,_blank,extra,more"},
      {"span", "", false, "s", "", "left,,tip"},
      {"p", "c", false, "text", "style='x'", "t,i"},
      {"img", "", true, "", "", "i.png,alt"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine_.WriteTag(c.tag, c.cssClass, c.keepOpen, c.content, c.extra, c.values), 1);
  EXPECT_EQ(engine_.OpenTags(), std::vector<std::string>{"table"});
  EXPECT_EQ(engine_.TableCount(), 1);
  ASSERT_EQ(engine_.Close(false), 1);
  EXPECT_EQ(Body(),
            "<table class=ReportContent cellpadding = '2' cellspacing = '0' border = '0' width = '80%' >"
            "<br   />"
            "<BR >"
            "<area alt = 'a' shape = 'rect' >"
            "<a href = 'x.html' target = '_blank' >link</a>\n"
            "<span align = 'left' title = 'tip' >s</span>\n"
            "<p class=c title = 't' id = 'i'  style='x'>text</p>\n"
            "<img src = 'i.png' alt = 'alt'   />"
            "</table>\n"
            "</body></html>");
}

TEST_F(HtmlEngineTest, TablePartsNeedATableAndCellsFillEmptyText) {
  ASSERT_EQ(engine_.Open(PagePath(), "t", false, ""), 1);
  EXPECT_EQ(engine_.WriteTagList("td", "", false, "x", "", nullptr), -4);
  EXPECT_EQ(engine_.WriteTag("TR", "", true, "", "", ""), -4);
  EXPECT_EQ(engine_.WriteCell("x", 3, false, ""), -4);
  EXPECT_TRUE(engine_.OpenTags().empty());
  // A closed table still counts: cells are accepted afterwards.
  EXPECT_EQ(engine_.WriteTag("table", "", false, "", "", ""), 1);
  EXPECT_EQ(engine_.WriteCell("", 1, true, ""), 1);
  EXPECT_EQ(engine_.WriteCell("0", 2, false, "width='5'"), 1);
  ASSERT_EQ(engine_.Close(false), 1);
  EXPECT_EQ(engine_.TableCount(), 1);
  EXPECT_EQ(Body(), "<table ></table>\n<tr ><th >&nbsp;</th><td width='5'>0</td></tr>\n</body></html>");
}

TEST_F(HtmlEngineTest, CloseTagClosesDownToTheTagOrEmptiesTheStack) {
  ASSERT_EQ(engine_.Open(PagePath(), "t", false, ""), 1);
  engine_.WriteTag("div", "", true, "", "", "");
  engine_.WriteTag("span", "", true, "", "", "");
  EXPECT_EQ(engine_.CloseTag("div"), 2);
  engine_.WriteTag("p", "", true, "", "", "");
  EXPECT_EQ(engine_.CloseTag("P"), -1);  // exact comparison: not found, all closed
  EXPECT_EQ(engine_.CloseTag("p"), -1);
  engine_.WriteTag("div", "", true, "", "", "");
  engine_.WriteTag("b", "", true, "", "", "");
  ASSERT_EQ(engine_.Close(false), 1);
  EXPECT_EQ(Body(), "<div ><span ></span>\n</div>\n<p ></p>\n<div ><b ></b>\n</div>\n</body></html>");
}

TEST_F(HtmlEngineTest, LinesRatioBarFragmentsAndFooter) {
  ASSERT_EQ(engine_.Open(PagePath(), "t", false, ""), 1);
  engine_.WriteLine("a", true);
  engine_.WriteLine("", false);
  engine_.WriteRatioBar("Combined (0 : 0)", 0, 0);
  engine_.WriteRatioBar("", 3, 1);
  engine_.WriteLine(engine_.FooterText(), false);
  ASSERT_EQ(engine_.Close(false), 1);
  const std::string bar00 =
      "<table cellspacing='0' cellpadding='0' border='0' style='width: 80%; border: solid 1px black;'>"
      "<tr><td style='width: 100px;'>&nbsp;Server&nbsp;<small><b>(&lt;n/a&gt;)</b></small></td>"
      "<td style='width: 0px; background-color: #FFB64F;'>&nbsp;</td>"
      "<td style='width: 0px; background-color: #FFF04F;'>&nbsp;</td>"
      "<td style='width: 100px; text-align: right;'>&nbsp;<small><b>(&lt;n/a&gt;)</b></small>&nbsp;Client&nbsp;"
      "</td></tr></table><div style='font-size: 10px;'>Ratio: Combined (0 : 0)</div><br />\n";
  const std::string bar31 =
      "<table cellspacing='0' cellpadding='0' border='0' style='width: 80%; border: solid 1px black;'>"
      "<tr><td style='width: 100px;'>&nbsp;Server&nbsp;<small><b>(75.00 %)</b></small></td>"
      "<td style='width: 150px; background-color: #FFB64F;'>&nbsp;</td>"
      "<td style='width: 50px; background-color: #FFF04F;'>&nbsp;</td>"
      "<td style='width: 100px; text-align: right;'>&nbsp;<small><b>(25.00 %)</b></small>&nbsp;Client&nbsp;"
      "</td></tr></table><br />\n";
  const std::string footer =
      "<br /><div  style='border-top: solid 2px black; color: blue; font-weight: bold;'  >&nbsp;<br /></div>"
      "<div  style='border: dotted 1px green; margin: 5px; padding: 5px; width: 50%;'  >Quorvantis Server "
      "Monitoring Creation time: 2026-12-14 09:05:07</div>\n";
  EXPECT_EQ(Body(), "a\n<br />\n\n" + bar00 + bar31 + footer + "</body></html>");
}

TEST_F(HtmlEngineTest, TextBuilders) {
  EXPECT_EQ(engine_.SpanText("t", "color: red;", "", ""), "<span  style='color: red;'  >t</span>");
  EXPECT_EQ(engine_.DivText("t", "s", "x='1'", "d"), "<div  id='d'  style='s' x='1' >t</div>");
  EXPECT_EQ(engine_.BreakText(), "<br />");
  EXPECT_EQ(engine_.FieldsetText("Cap", "body", "s"), "<fieldset style='s' ><legend>Cap</legend>body</fieldset><br />");
  EXPECT_EQ(engine_.IndentText(), "");
  engine_.IndentLevel = -1;
  EXPECT_EQ(engine_.IndentText(), "");
  EXPECT_TRUE(HTMLEngine::HasEndTag("p"));
  for (const char* tag : {"br", "area", "img", "hr"}) EXPECT_FALSE(HTMLEngine::HasEndTag(tag)) << tag;
}

TEST_F(HtmlEngineTest, ClipboardModeCollectsIndentedLinesOnly) {
  engine_.ClipboardMode = true;
  EXPECT_EQ(engine_.Open(PagePath(), "t", true, ""), 0);
  EXPECT_FALSE(std::filesystem::exists(PagePath()));
  EXPECT_EQ(engine_.WriteTag("table", "", true, "", "", ""), -2);
  EXPECT_EQ(engine_.WriteCell("x", 3, false, ""), -2);
  EXPECT_EQ(engine_.CloseTag("table"), -2);
  EXPECT_EQ(engine_.WriteRatioBar("", 1, 1), -2);
  engine_.WriteLine("top", true);
  engine_.IndentLevel = 2;
  engine_.WriteLine(engine_.SpanText("span", "s", "e", "i"), false);
  EXPECT_EQ(engine_.DivText("d", "", "", ""), "\t\td\r");
  EXPECT_EQ(engine_.BreakText(), "\t\t\r");
  EXPECT_EQ(engine_.FieldsetText("Cap", "c", ""), "Cap\r\t\tc\r\r");
  engine_.IndentLevel = 0;
  engine_.WriteLine(engine_.FooterText(), false);
  EXPECT_EQ(engine_.Close(true), 1);
  ASSERT_EQ(clipboard_.texts.size(), 1u);
  EXPECT_EQ(clipboard_.texts[0],
            "top\r\t\t\t\tspan\r\r---------\rQuorvantis Server Monitoring Creation time: 2026-12-14, 09:05:07\r");
  EXPECT_TRUE(engine_.ClipboardText().empty());
  EXPECT_TRUE(opener_.opened.empty());
  // Closed again without opening: an empty text.
  EXPECT_EQ(engine_.Close(false), 1);
  EXPECT_EQ(clipboard_.texts.back(), "");
}

TEST_F(HtmlEngineTest, AFailedWriteClosesWithMinusThree) {
  ASSERT_EQ(engine_.Open(PagePath(), "t", true, ""), 1);
  {
    test::FileSizeLimit limit(4096);
    for (int i = 0; i < 2000; ++i) engine_.WriteLine("a line of the report that no longer fits", false);
    EXPECT_EQ(engine_.Close(true), -3);
  }
  EXPECT_FALSE(engine_.IsOpen());
  EXPECT_TRUE(opener_.opened.empty());  // a cut page is not shown
  EXPECT_EQ(engine_.WriteLine("x", false), -2);
  // The next document writes normally.
  ASSERT_EQ(engine_.Open(PagePath(), "t", false, ""), 1);
  EXPECT_EQ(engine_.Close(false), 1);
}

TEST_F(HtmlEngineTest, ALinkAtTheNameIsRefusedAndItsTargetKept) {
  // The pages lie in a folder a group shares: a link planted at the name
  // must not turn the write onto its target.
  const std::string target = (folder_.Path() / "victim.txt").string();
  WriteFile(target, "keep");
  std::filesystem::create_symlink(target, PagePath());
  EXPECT_EQ(engine_.Open(PagePath(), "t", false, ""), -1);
  EXPECT_FALSE(engine_.IsOpen());
  EXPECT_NE(engine_.LastError().find(PagePath()), std::string::npos) << engine_.LastError();
  EXPECT_EQ(ReadFile(target), "keep");
  // A page written over an older, longer one holds only the new text.
  std::filesystem::remove(PagePath());
  WriteFile(PagePath(), std::string(10000, '~'));
  ASSERT_EQ(engine_.Open(PagePath(), "t", false, ""), 1);
  ASSERT_EQ(engine_.Close(false), 1);
  EXPECT_EQ(ReadFile(PagePath()).find('~'), std::string::npos);
  EXPECT_TRUE(engine_.LastError().empty());
}

}  // namespace
}  // namespace qv
