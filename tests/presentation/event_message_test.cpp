#include "common/presentation/event_message.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(EventMessage, SubjectPlainAndHeadline) {
  EventMessage m;
  m.Source = "pc1";
  EXPECT_EQ(m.SubjectText(), "");
  EXPECT_EQ(m.Headline(), "pc1:");  // the trailing blank is trimmed

  m.AddLine("<b>Disk</b> low", true);
  m.AddLine("detail <i>x</i>", false);
  m.AddLine("second", true);
  EXPECT_EQ(m.Lines[0], "S_<b>Disk</b> low");
  EXPECT_EQ(m.Lines[1], "D_detail <i>x</i>");
  EXPECT_EQ(m.SubjectText(), "\"Disk\" low. second.");
  EXPECT_EQ(m.PlainText(), "\"Disk\" low. detail 'x'. second.");
  EXPECT_EQ(m.Headline(), "pc1: \"Disk\" low. second.");
  m.MonitorName = "Disks";
  EXPECT_EQ(m.Headline(), "pc1: Disks");
}

TEST(EventMessage, RenderingsCutLongLines) {
  EventMessage m;
  m.AddLine(std::string(1500, 'a'), true);
  EXPECT_EQ(EventMessage::LineHtml(m.Lines[0]).size(), 1024u);
  std::vector<std::string> html;
  m.AppendHtml(html);
  EXPECT_EQ(html[html.size() - 2], std::string(1024, 'a'));
  EXPECT_EQ(m.SubjectText(), std::string(1024, 'a') + ".");
  // A UTF-8 sequence across the limit is dropped whole.
  EventMessage u;
  u.AddLine(std::string(1023, 'b') + "\xC3\xA9", false);
  EXPECT_EQ(EventMessage::LineHtml(u.Lines[0]), std::string(1023, 'b'));
}

// A line longer than the limit is never cut inside a tag or a character
// reference, and what the cut left open is closed.
TEST(EventMessage, RenderingsCutLongLinesBetweenTags) {
  struct Case {
    std::string line;
    std::string html;
  };
  const std::string a1019(1019, 'a');
  const Case cases[] = {
      {"<b>" + a1019 + "&amp;x</b>", "<b>" + a1019 + "</b>"},
      {"<i>" + std::string(1018, 'a') + "<font color='red'>x</font></i>", "<i>" + std::string(1018, 'a') + "</i>"},
      {"<u>x</u><li>" + a1019 + "</li><br />", "<u>x</u><li>" + std::string(1012, 'a') + "</li>"},
      {"<b>" + std::string(1015, 'a') + "<br />cut</b>", "<b>" + std::string(1015, 'a') + "<br /></b>"},
  };
  for (const Case& c : cases) {
    EventMessage m;
    m.AddLine(c.line, false);
    EXPECT_EQ(EventMessage::LineHtml(m.Lines[0]), c.html);
  }
}

struct RepeatCase {
  int repeat;
  std::vector<std::string> expected;  // the items between the event time and the heading
};

TEST(EventMessage, AppendHtmlRepeatLines) {
  const std::vector<RepeatCase> cases = {
      {0, {}},
      {254, {"<b>Event 255</b>", "<small>First event: F</small><br />"}},
      {255, {"<b>The event occured for more than 255 times</b>", "<small>First event: F</small><br />"}},
  };
  for (const RepeatCase& c : cases) {
    EventMessage m;
    m.RepeatCount = c.repeat;
    m.EventTime = 'E';
    m.FirstEventTime = 'F';
    m.Source = "pc1";
    m.MonitorId = '7';
    m.MonitorName = "Web";
    m.MonitorKind = "Port monitor";
    m.Severity = "50";
    m.AddLine("x", true);
    std::vector<std::string> html;
    m.AppendHtml(html);
    std::vector<std::string> want = {"<font color='red'>Severity: 50</font>", "<br />Event time: E"};
    want.insert(want.end(), c.expected.begin(), c.expected.end());
    want.push_back("<br /><b>Message from pc1:</b>");
    want.push_back(
        "<div style='border: solid 1px gray; background-color: snow; margin-left: 5px; padding: 3px; width: 95%;'>");
    want.push_back("Port monitor: <b>Web</b>");
    want.push_back("x");
    want.push_back("<br /></div>");
    EXPECT_EQ(html, want) << c.repeat;
  }
}

TEST(EventMessage, AppendHtmlWithoutMonitorOrForNotification) {
  EventMessage m;
  m.EventTime = 'E';
  std::vector<std::string> html;
  m.AppendHtml(html);
  EXPECT_EQ(html.front(), "<br />Event time: E");
  EXPECT_EQ(html[1], "<br /><b>Message:</b>");
  EXPECT_EQ(html.size(), 4u);

  EventMessage n;
  n.Notification = true;
  n.MonitorId = '0';
  n.Source = 's';
  html.clear();
  n.AppendHtml(html);
  EXPECT_EQ(html.front(), "<br />Event time: ");  // no severity for a notification
  EXPECT_EQ(html.size(), 4u);                      // and no monitor line for id "0"
}

TEST(EventMessage, ListNodeFlags) {
  EventMessage m;
  EXPECT_EQ(m.ListNodeFlags(), 0);
  m.Ignored = true;
  EXPECT_EQ(m.ListNodeFlags(), 2306);
}

TEST(EventMessage, CsvFieldsAreQuotedOnOneLine) {
  EventMessage m;
  m.AppendCsvField("a\"b\r\nc");
  m.AppendCsvField("");
  EXPECT_EQ(m.CsvText, "\"a\"\"bc\";\"\"");
}

TEST(EventMessage, CsvLineHasFifteenFieldsInOrder) {
  EventMessage m;
  m.EventTime = "2026-01-02, 03:04";
  m.FirstEventTime = "2026-01-01, 00:00";
  m.Source = "pc1";
  m.MonitorId = '3';
  m.MonitorName = "Web";
  m.MonitorKind = "Port monitor";
  m.MonitorDescription = "<b>Ports</b>";
  m.Severity = "50";
  m.UserEvent = true;
  m.AddLine("Offline", true);
  m.ResponseName = "Mail";
  m.ResponseKind = "Email";
  m.ResponseAction = "Send to: <i>x</i>";
  m.ResponseId = '4';
  m.CsvText = "stale";
  EXPECT_EQ(m.CsvLine(),
            "\"2026-01-02, 03:04\";\"2026-01-01, 00:00\";\"pc1\";\"3\";\"Web\";\"Port monitor\";\"\"\"Ports\"\"\";\"50\";"
            "\"1\";\"0\";\"Offline.\";\"Mail\";\"Email\";\"Send to: 'x'\";\"4\"");
}

}  // namespace
}  // namespace qv
