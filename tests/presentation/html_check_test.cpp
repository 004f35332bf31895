// The strict page check that the report, copy and help page tests share:
// clean pages pass, and each fault a page writer has made (a table straight
// inside a table, no </head>, a reference without its ";", a table inside a
// paragraph) is named with its line.
#include "tests/support/html_check.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string HtmlCheckPage(const std::string& head, const std::string& body) {
  return "<!DOCTYPE html>\n<html>\n<head>" + head + "</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

TEST(HtmlCheck, CleanPagesPass) {
  const std::string pages[] = {
      HtmlCheckPage("<meta charset=\"utf-8\"><title>A &amp; B</title><link rel=\"stylesheet\" href=\"help.css\">",
                    "<h1>Title</h1><p>Text&nbsp;<b>bold</b> &#39;x&#x27; <a href='other.htm#part'>link</a><br />"
                    "<img src=x.png alt=''></p>\n<table class=ReportContent border='0'><caption>c</caption>"
                    "<tr><th>h</th></tr><tr><td><table><tr><td>inner</td></tr></table></td></tr></table>"
                    "<ul><li>one<ul><li>two</li></ul></li></ul><dl><dt>t</dt><dd>d</dd></dl>"
                    "<script type='text/javascript'>if (a < b && c) { x = '</b>'; }</script><!-- <p> -->"),
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n<html>\r\n<head>\r\n<title>t</title>"
      "<style type='text/css'>td > p{}</style>\r\n</head>\r\n<body leftmargin='0' >\r\n<hr width ='75%' "
      "noshade />\r\n</body></html>",
  };
  for (const std::string& page : pages) {
    const test::HtmlCheck check = test::CheckHtml(page);
    EXPECT_TRUE(check.problems.empty()) << test::ProblemText(check) << page;
  }
  const test::HtmlCheck check = test::CheckHtml(pages[0]);
  EXPECT_EQ(check.title, "A &amp; B");
  EXPECT_EQ(check.links, (std::vector<std::string>{"help.css", "other.htm#part", "x.png"}));
  EXPECT_NE(check.text.find("Title Text&nbsp;bold &#39;x&#x27; link"), std::string::npos) << check.text;
}

TEST(HtmlCheck, EachFaultIsNamedWithItsLine) {
  struct Case {
    std::string page;
    std::string problem;
  };
  const Case cases[] = {
      {HtmlCheckPage("", "<table><table><tr><td>x</td></tr></table></table>"),
       "line 5: <table> directly inside <table>"},
      {"<!DOCTYPE html><html><head><title>t</title>\n<body></body></html>", "line 2: <body> begins before </head>"},
      {HtmlCheckPage("", "<p>a</p>\n<td>&nbsp</td>"), "line 6: \"&nbsp\" is not a complete character reference"},
      {HtmlCheckPage("", "<p><table><tr><td>x</td></tr></table></p>"), "<table> directly inside <p>"},
      {HtmlCheckPage("", "<div><span>x</div></span>"), "</div> closes <div> while <span> is open"},
      {HtmlCheckPage("", "<div>x"), "<div> is never closed"},
      {HtmlCheckPage("", "<br></br>"), "</br>: <br> has no end tag"},
      {HtmlCheckPage("", "<div />"), "<div /> closes itself"},
      {HtmlCheckPage("", "<tabel></tabel>"), "<tabel> is no HTML element"},
      {HtmlCheckPage("", "<table>loose<tr><td>x</td></tr></table>"), "text directly inside <table>"},
      {HtmlCheckPage("", "<div><td>x</td></div>"), "<td> directly inside <div>"},
      {HtmlCheckPage("", "<ul>x<li>a</li></ul>"), "text directly inside <ul>"},
      {HtmlCheckPage("", "<a href='#a'><a name='b'></a></a>"), "<a> inside <a>"},
      {HtmlCheckPage("", "<div id='x'></div><div id='x'></div>"), "id 'x' is taken"},
      {HtmlCheckPage("", "<a name='r1'></a><a name='r1'></a>"), "name 'r1' is taken"},
      {HtmlCheckPage("", "<div class=a class=b></div>"), "<div> has class twice"},
      {HtmlCheckPage("", "<div title=a'b></div>"), "the unquoted value of title holds \"'\""},
      {HtmlCheckPage("", "a < b"), "a bare \"<\""},
      {HtmlCheckPage("", "R&D"), "\"&D"},
      {HtmlCheckPage("<title>t</title>", "<title>again</title>"), "<title> directly inside <body>"},
      {HtmlCheckPage("", std::string("bad\xFF")), "a byte that is not UTF-8"},
      {HtmlCheckPage("", std::string("bell\x07")), "a control byte"},
      {"<html><head></head><body></body></html>", "the page does not start with a document type"},
      {HtmlCheckPage("", "") + "<p>after</p>", "<p> outside <html>"},
  };
  for (const Case& c : cases) {
    const test::HtmlCheck check = test::CheckHtml(c.page);
    const std::string problems = test::ProblemText(check);
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.page << "\n-- found:\n" << problems;
  }
}

}  // namespace
}  // namespace qv
