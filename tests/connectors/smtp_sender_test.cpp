#include "common/connectors/smtp_sender.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/base/text_tools.h"
#include "common/connectors/mail_headers.h"
#include "common/connectors/mail_log.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_contents.h"
#include "tests/support/foreign_link.h"
#include "tests/support/http_test_server.h"
#include "tests/support/manual_clock.h"
#include "tests/support/name_exchange.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ScriptedSmtpServer;
using FailAt = ScriptedSmtpServer::FailAt;
using test::ReadFile;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
  return n;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool AnyLineStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

// ------------------------------------------------------------ recipients

TEST(SmtpSenderRecipients, SplittingTrimmingAndDuplicates) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"Admin@Example.COM;ops@example.com; admin@example.com", {"admin@example.com", "ops@example.com"}},
      // Commas separate as ";" does, but not inside a name.
      {"a@x.com, b@x.com;c@x.com", {"a@x.com", "b@x.com", "c@x.com"}},
      {"a@x.com,b@x.com", {"a@x.com", "b@x.com"}},
      {"Doe, Jane <JDoe@corp.local>", {"doe, jane <jdoe@corp.local>"}},
      {"Jane Doe <jdoe@corp.local>;jane doe <JDOE@corp.local>", {"jane doe <jdoe@corp.local>"}},
      // Empty pieces add nothing.
      {";a@x.com", {"a@x.com"}},
      {"a@x.com;;\t; ", {"a@x.com"}},
      {" ; , ", {}},
      {"", {}},
      // A line break inside an address cannot smuggle in a command.
      {"a@x.com\r\nRCPT TO:<evil@x.com>", {"a@x.comrcpt to:<evil@x.com>"}},
  };
  for (const auto& c : cases) {
    SMTP_Sender sender("127.0.0.1", 25, "Quorvantis");
    sender.SetMessage(c.text, "monitor@example.com", "s");
    EXPECT_EQ(sender.Recipients(), c.expected) << c.text;
  }
}

TEST(SmtpSenderRecipients, AddRecipientsAppendsToTheList) {
  SMTP_Sender sender("127.0.0.1", 25, "Quorvantis");
  sender.SetMessage("a@x.com", "monitor@example.com", "s");
  sender.AddRecipients("B@x.com;a@x.com");
  EXPECT_EQ(sender.Recipients(), (std::vector<std::string>{"a@x.com", "b@x.com"}));
  sender.SetMessage("c@x.com", "monitor@example.com", "s");
  EXPECT_EQ(sender.Recipients(), std::vector<std::string>{"c@x.com"});
}

// ------------------------------------------------------------ body

TEST(SmtpSenderBody, HtmlAndPlainText) {
  const DateTime when = *DateTime::FromCivil({2026, 3, 4, 5, 6, 7, 0});
  const std::vector<std::string> lines = {"Disk C: full", "----", "a\r\nb", "x----y"};
  const auto html = SMTP_Sender::FormatBody(lines, true, "Quorvantis", when);
  const std::string rule = "<hr size='1' style='color: blue; background-color: blue;' />";
  EXPECT_EQ(html, (std::vector<std::string>{
                      "Disk C: full<br />", rule + "<br />", "a<br />b<br />", "x" + rule + "y<br />",
                      "<span style='font-size: 10px; color: gray;'>Quorvantis. 2026.03.04, 05:06:07</span>"}));
  const auto plain = SMTP_Sender::FormatBody(lines, false, "Quorvantis", when);
  const std::string dashes(42, '-');
  EXPECT_EQ(plain, (std::vector<std::string>{"Disk C: full", dashes, "a<br />b", "x" + dashes + "y"}));
  // The sender's name is a setting, text in the HTML closing line.
  const auto named = SMTP_Sender::FormatBody({}, true, "Ops <b>&</b> 'Lab'", when);
  EXPECT_EQ(named, (std::vector<std::string>{"<span style='font-size: 10px; color: gray;'>Ops &lt;b&gt;&amp;&lt;/b&gt; "
                                             "&#39;Lab&#39;. 2026.03.04, 05:06:07</span>"}));
}

// ------------------------------------------------------------ headers

TEST(MailHeadersTest, HeaderTextsCannotAddLines) {
  MailHeaders::Message m;
  m.fromName = "Quorvantis\r\nBcc: victim@example.com";
  m.fromAddress = "monitor@example.com>\r\nX-Evil: 1";
  m.toName = "Quorvantis recipients";
  m.toAddress = "recipients@quorvantis.invalid";
  m.subject = "Disk full\r\nBcc: victim@example.com";
  const std::string text = MailHeaders::Compose(m, {"body"});
  const std::string head = text.substr(0, text.find("\r\n\r\n") + 2);
  EXPECT_FALSE(Contains(head, "\r\nBcc:")) << head;
  EXPECT_FALSE(Contains(head, "\r\nX-Evil")) << head;
  EXPECT_TRUE(Contains(head, "Subject: Disk fullBcc: victim@example.com\r\n")) << head;
  EXPECT_TRUE(Contains(head, "From: QuorvantisBcc: victim@example.com <monitor@example.comX-Evil: 1>\r\n") ||
              Contains(head, "From: \"QuorvantisBcc: victim@example.com\" <monitor@example.comX-Evil: 1>\r\n"))
      << head;
}

TEST(MailHeadersTest, NonAsciiTextIsEncodedAndFolded) {
  const std::string subject = "Überwachung: Festplatte fast voll auf Server Ærø – bitte prüfen, "
                              "sonst läuft die Sicherung heute Nacht nicht durch";
  const std::string encoded = MailHeaders::EncodeText(subject, 9);
  std::istringstream lines(encoded);
  std::string line;
  size_t prefix = 9;  // "Subject: " on the first line
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_LE(line.size() + prefix, 76u) << line;
    prefix = 0;
    const std::string word = line.starts_with(" ") ? line.substr(1) : line;
    EXPECT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << line;
    for (unsigned char c : line) EXPECT_LT(c, 0x80);
  }
  EXPECT_EQ(MailHeaders::EncodeText("Plain subject", 9), "Plain subject");
  EXPECT_EQ(MailHeaders::Mailbox("Ops, Team", "ops@example.com", 6), "\"Ops, Team\" <ops@example.com>");
  EXPECT_EQ(MailHeaders::Mailbox("", "ops@example.com", 6), "<ops@example.com>");
  EXPECT_TRUE(MailHeaders::Mailbox("Zoë", "z@example.com", 6).starts_with("=?UTF-8?B?"));
}

// The header lines of a composed message (up to the blank line).
std::vector<std::string> HeadLines(const std::string& message) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    const size_t end = message.find("\r\n", at);
    if (end == std::string::npos || end == at) return lines;
    lines.push_back(message.substr(at, end - at));
    at = end + 2;
  }
}

// The value of header `name`, unfolded (each CR LF before white space taken
// out).
std::string Unfolded(const std::vector<std::string>& head, const std::string& name) {
  std::string value;
  bool inside = false;
  for (const std::string& line : head) {
    if (line.starts_with(name + ": ")) {
      inside = true;
      value = line.substr(name.size() + 2);
    } else if (inside && (line.starts_with(" ") || line.starts_with("\t"))) {
      value += line;
    } else {
      inside = false;
    }
  }
  return value;
}

std::string Base64Decoded(std::string_view text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const size_t value = kAlphabet.find(c);
    if (value == std::string::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// A value with its UTF-8 base64 encoded words decoded; white space between
// two encoded words goes, as RFC 2047 says.
std::string Decoded(const std::string& value) {
  std::string out;
  size_t at = 0;
  bool afterWord = false;
  while (at < value.size()) {
    const size_t start = value.find("=?UTF-8?B?", at);
    const size_t end = start == std::string::npos ? std::string::npos : value.find("?=", start + 10);
    if (end == std::string::npos) {
      out += value.substr(at);
      break;
    }
    const std::string between = value.substr(at, start - at);
    if (!afterWord || between.find_first_not_of(" \t") != std::string::npos) out += between;
    out += Base64Decoded(std::string_view(value).substr(start + 10, end - start - 10));
    at = end + 2;
    afterWord = true;
  }
  return out;
}

// Every encoded word of the line is whole on it.
bool EncodedWordsWhole(std::string_view line) {
  size_t at = 0;
  while ((at = line.find("=?", at)) != std::string_view::npos) {
    const size_t end = line.find("?=", at + 10);
    if (end == std::string_view::npos) return false;
    at = end + 2;
  }
  return true;
}

TEST(MailHeadersTest, FoldingPutsLineBreaksBeforeTheBlanksOfWords) {
  const std::string a70(70, 'a');
  const std::string word(60, 'w');
  struct Case {
    std::string value;
    size_t prefix;
    std::string folded;
  } cases[] = {
      {"", 9, ""},
      {"Disk full", 9, "Disk full"},
      {a70 + " b", 0, a70 + " b"},           // 72: fits
      {a70 + " b", 9, a70 + "\r\n b"},       // 81 with "Subject: "
      {a70 + "\tb", 9, a70 + "\r\n\tb"},     // a tab is a blank too
      {a70 + "   b", 9, a70 + "\r\n   b"},    // the blanks go with the word after them
      {"  " + a70 + " b", 9, "  " + a70 + "\r\n b"},  // never before the first word
      {a70 + std::string(100, ' '), 9, a70 + std::string(100, ' ')},  // nor before blanks that end it
      {"x " + std::string(100, 'y') + " z", 9, "x\r\n " + std::string(100, 'y') + "\r\n z"},  // words stay whole
      {"=?UTF-8?B?" + word + "?= =?UTF-8?B?" + word + "?=", 9,
       "=?UTF-8?B?" + word + "?=\r\n =?UTF-8?B?" + word + "?="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MailHeaders::Fold(c.value, c.prefix), c.folded) << c.value;
  }
}

TEST(MailHeadersTest, LongHeadersStayWithinTheLineLimits) {
  std::string spaced, tabbed, longWords, umlauts;
  while (spaced.size() < 1200) spaced += "Disk full on server-17 ";
  while (tabbed.size() < 1200) tabbed += "column\t";
  while (longWords.size() < 1200) longWords += std::string(150, 'k') + " ";
  while (umlauts.size() < 1200) umlauts += "Grüße aus Ærø ";
  const std::string unbroken(1200, 'x');
  struct Case {
    const char* what;
    std::string subject;
    std::string fromName;
    bool shortLines;  // every line within 76 characters
  } cases[] = {
      {"words", spaced, "Quorvantis", true},
      {"tabs", tabbed, "Quorvantis", true},
      {"words longer than 76", longWords, "Quorvantis", false},
      {"one word", unbroken, "Quorvantis", true},
      {"a long word among short ones", "Disk full: " + unbroken + " on server-17", "Quorvantis", true},
      {"blanks to the end", "Disk full" + std::string(1200, ' '), "Quorvantis", true},
      {"text outside ASCII", umlauts, "Quorvantis", true},
      {"encoded-word look-alike", "=?" + spaced, "Quorvantis", true},
      {"long sender name", "Disk full", spaced, true},
      {"long quoted sender name", "Disk full", "Ops, " + spaced, true},
      {"sender name of one word", "Disk full", unbroken, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MailHeaders::Message m;
    m.fromName = c.fromName;
    m.fromAddress = "monitor@example.com";
    m.toName = c.fromName + " recipients";
    m.toAddress = "recipients@quorvantis.invalid";
    m.subject = c.subject;
    const std::vector<std::string> head = HeadLines(MailHeaders::Compose(m, {"body"}));
    for (const std::string& line : head) {
      EXPECT_LE(line.size(), 998u) << line.substr(0, 40);
      if (c.shortLines) {
        EXPECT_LE(line.size(), 76u) << line;
      }
      EXPECT_TRUE(EncodedWordsWhole(line)) << line;
    }
    EXPECT_EQ(Decoded(Unfolded(head, "Subject")), MailHeaders::StripControls(c.subject));
    const std::string from = Decoded(Unfolded(head, "From"));
    EXPECT_TRUE(from.ends_with(" <monitor@example.com>")) << from;
    std::string name = from.substr(0, from.size() - 22);
    if (name.starts_with("\"")) name = name.substr(1, name.size() - 2);
    EXPECT_EQ(name, c.fromName);
  }
  // Short values stay on one line.
  MailHeaders::Message m;
  m.fromName = "Quorvantis";
  m.fromAddress = "monitor@example.com";
  m.toAddress = "b@example.com";
  m.subject = "Disk full";
  const std::vector<std::string> head = HeadLines(MailHeaders::Compose(m, {"body"}));
  EXPECT_NE(std::find(head.begin(), head.end(), "Subject: Disk full"), head.end());
  EXPECT_NE(std::find(head.begin(), head.end(), "From: Quorvantis <monitor@example.com>"), head.end());
}

TEST(MailHeadersTest, BodyEncoding) {
  MailHeaders::Message m;
  m.fromAddress = "a@example.com";
  m.toAddress = "b@example.com";
  const std::string ascii = MailHeaders::Compose(m, {"line one", "line two"});
  EXPECT_TRUE(Contains(ascii, "Content-Transfer-Encoding: 7bit\r\n"));
  EXPECT_TRUE(ascii.ends_with("\r\n\r\nline one\r\nline two\r\n"));
  // A bare LF inside a line becomes CR LF.
  EXPECT_TRUE(Contains(MailHeaders::Compose(m, {"a\nb"}), "\r\n\r\na\r\nb\r\n"));
  const std::string utf8 = MailHeaders::Compose(m, {"Grüße", std::string(1200, 'x')});
  EXPECT_TRUE(Contains(utf8, "Content-Transfer-Encoding: quoted-printable\r\n"));
  EXPECT_TRUE(Contains(utf8, "Gr=C3=BC=C3=9Fe\r\n"));
  std::istringstream lines(utf8);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 78u);
  EXPECT_EQ(MailHeaders::QuotedPrintable("a = b \r\nend\t"), "a =3D b=20\r\nend=09");
}

// ------------------------------------------------------------ mail log files

TEST(MailLogTest, NameTextAndParse) {
  EXPECT_EQ(MailLog::FileName(*DateTime::FromCivil({2026, 1, 2, 3, 4, 5, 0}), 12), "2026-01-02 03.04.05 _12");
  MailLogEntry entry;
  entry.from = "monitor@example.com";
  entry.to = "a@x.com;b@x.com";
  entry.loginId = 7;
  entry.host = "mail.example.com";
  entry.port = "587";
  entry.html = false;
  entry.logMessage = "- SendMail -. ";
  entry.subject = "Disk\r\nfull";
  entry.body = {"first", "Subject=not a key", "", "last"};
  const std::string text = MailLog::Text(entry);
  EXPECT_EQ(text,
            "From=monitor@example.com\r\nTo=a@x.com;b@x.com\r\nLogin=7\r\nSMTP Server=mail.example.com\r\n"
            "SMTP Port=587\r\nHTML Formatted=No\r\nLog Message=- SendMail -. \r\nSubject=Diskfull\r\n"
            "first\r\nSubject=not a key\r\n\r\nlast\r\n");
  const MailLogEntry back = MailLog::Parse(text);
  EXPECT_EQ(back.from, entry.from);
  EXPECT_EQ(back.to, entry.to);
  EXPECT_EQ(back.loginId, 7);
  EXPECT_TRUE(back.loginGiven);
  EXPECT_EQ(back.host, entry.host);
  EXPECT_EQ(back.port, "587");
  EXPECT_FALSE(back.html);
  EXPECT_EQ(back.subject, "Diskfull");
  EXPECT_EQ(back.body, entry.body);

  const MailLogEntry noLogin = MailLog::Parse("From=a@x\r\nLogin=\r\nHTML Formatted=Yes\r\nSubject=s\r\n");
  EXPECT_FALSE(noLogin.loginGiven);
  EXPECT_TRUE(noLogin.html);
  EXPECT_TRUE(noLogin.body.empty());
  // Only the value "No" makes a mail plain text.
  const struct {
    const char* line;
    bool html;
  } htmlCases[] = {{"HTML Formatted=No\r\n", false},
                   {"HTML Formatted=Yes\r\n", true},
                   {"HTML Formatted=\r\n", true},
                   {"HTML Formatted=no\r\n", true},
                   {"", true}};
  for (const auto& c : htmlCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(MailLog::Parse(std::string("From=a@x\r\n") + c.line + "Subject=s\r\nbody\r\n").html, c.html);
  }
  // Files of older builds were written in the ANSI code page.
  EXPECT_EQ(MailLog::Parse("From=a@x\r\nSubject=Gr\xFC\xDF" "e\r\n").subject, "Grüße");
}

TEST(MailLogTest, PublishNeverReplacesAFile) {
  test::TempFolder folder;
  const DateTime when = *DateTime::FromCivil({2026, 1, 2, 3, 4, 5, 0});
  const fs::path queue = folder.Path() / "Queue";
  fs::create_directories(queue);
  {
    std::ofstream(queue / "2026-01-02 03.04.05 _1") << "an earlier mail";
    std::ofstream(queue / "2026-01-02 03.04.05 _2") << "another earlier mail";
  }
  int counter = 1;
  const auto written = MailLog::Publish(queue, "From=a@x\r\n", when, counter);
  ASSERT_TRUE(written) << written.GetStatus().Text();
  EXPECT_EQ(*written, queue / "2026-01-02 03.04.05 _3");
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(ReadFile(queue / "2026-01-02 03.04.05 _1"), "an earlier mail");
  EXPECT_EQ(ReadFile(*written), "From=a@x\r\n");
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ(FilesIn(queue).size(), 3u);

  // A missing folder is made with its parents.
  int other = 1;
  EXPECT_TRUE(MailLog::Publish(folder.Path() / "deep" / "Success", "x", when, other));

  // A folder that cannot be made is a failure with its reason.
  std::ofstream(folder.Path() / "file") << "x";
  const auto refused = MailLog::Publish(folder.Path() / "file" / "Queue", "x", when, other);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.GetStatus().Text().find(folder.Path().string() + "/file"), std::string::npos)
      << refused.GetStatus().Text();
}

TEST(MailLogTest, TheQueuePassNeverSeesAFileBeingWritten) {
  // The queue pass takes every name longer than 19 characters as a mail:
  // the file being written must have a shorter one.
  test::TempFolder folder;
  auto files = std::make_shared<test::FaultyFileSystem>();
  int counter = 1;
  ASSERT_TRUE(MailLog::Publish(folder.Path(), "x", *DateTime::FromCivil({2026, 1, 2, 3, 4, 5, 0}), counter, files));
  const auto log = files->Log();
  ASSERT_FALSE(log.empty());
  ASSERT_TRUE(log[0].starts_with("write ")) << log[0];
  const std::string written = fs::path(log[0].substr(6)).filename().string();
  EXPECT_TRUE(written.starts_with(".mail-")) << written;
  EXPECT_LE(written.size(), 19u) << written;
}

// Each write, flush and rename of a publish fails in turn: the answer is a
// failure, and the folder holds no temporary file and no file under a final
// name that is not the whole mail (a failed flush of the folder itself comes
// after the whole file is in place).
TEST(MailLogTest, AFailureAtAnyStepPublishesNothingHalfWritten) {
  test::TempFolder folder;
  const fs::path queue = folder.Path() / "Queue";
  const DateTime when = *DateTime::FromCivil({2026, 1, 2, 3, 4, 5, 0});
  MailLogEntry entry;
  entry.from = "monitor@example.com";
  entry.to = "ops@example.com";
  entry.subject = "Disk full";
  entry.body.assign(200, "Disk C: is full on every one of the servers of the second floor");
  const std::string text = MailLog::Text(entry);

  auto faulty = std::make_shared<test::FaultyFileSystem>();
  int counter = 1;
  ASSERT_TRUE(MailLog::Publish(queue, text, when, counter, faulty));
  // The write, the file's flush and the folder's flush; the rename is made
  // in the folder reached, by its descriptor.
  const int n = faulty->Operations();
  ASSERT_GE(n, 3);
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    fs::remove_all(queue);
    faulty->Reset();
    faulty->FailAt(k);
    int c = 1;
    const auto published = MailLog::Publish(queue, text, when, c, faulty);
    EXPECT_FALSE(published);
    EXPECT_FALSE(published.GetStatus().Text().empty());
    const auto files = FilesIn(queue);
    EXPECT_LE(files.size(), k == n - 1 ? 1u : 0u);
    for (const auto& file : files) {
      EXPECT_EQ(file.filename(), "2026-01-02 03.04.05 _1");
      EXPECT_EQ(ReadFile(file), text);
    }
  }
  faulty->FailAt(-1);
}

// A group member exchanges the configured queue folder with a link of their
// own to a folder only root may read (renameat2(RENAME_EXCHANGE), in a loop)
// while the publish runs 100 times: the publish reaches the folder once and
// makes, publishes and flushes the file in it by its descriptor, so no mail
// text ever lands where the link points (a publish that meets the link is
// refused instead).
TEST(MailLogTest, AnExchangeRaceNeverLandsAMailWhereAnotherAccountsLinkPoints) {
  QV_SKIP_UNLESS_FOREIGN_LINKS();
  test::TempHome home;  // the data folder
  test::TempFolder outside;
  fs::permissions(outside.Path(), fs::perms::owner_all);
  const fs::path mail = home.Path() / "mail";
  const fs::path decoy = home.Path() / "decoy";
  fs::create_directories(mail / "Queue");
  ASSERT_TRUE(test::PlantForeignLink(outside.Path(), decoy));
  const DateTime when = *DateTime::FromCivil({2026, 1, 2, 3, 4, 5, 0});
  int published = 0;
  std::uint64_t exchanges = 0;
  {
    test::NameExchange member(home.Path(), "mail", "decoy");
    for (int run = 0; run < 100; ++run) {
      member.WaitForExchange();
      int counter = 1;
      if (MailLog::Publish(mail / "Queue", "the mail text of run " + std::to_string(run) + "\r\n", when, counter)) {
        ++published;
      }
    }
    ASSERT_FALSE(member.Refused()) << std::strerror(member.Error());
    exchanges = member.Exchanges();
  }  // the names back in their places
  EXPECT_TRUE(fs::is_empty(outside.Path())) << "a mail or a folder was made where the link points";
  EXPECT_GT(exchanges, 0u);
  // What was published is in the queue folder, under whichever name it has now.
  EXPECT_EQ(FilesIn(mail / "Queue").size(), static_cast<std::size_t>(published));
}

TEST(MailLogTest, FilesAndFoldersAreSharedByTheGroupWhateverTheUmask) {
  test::TempFolder folder;
  const mode_t old = ::umask(077);
  int counter = 1;
  const auto written = MailLog::Publish(folder.Path() / "mail" / "Queue", "x",
                                        *DateTime::FromCivil({2026, 1, 2, 3, 4, 5, 0}), counter);
  ::umask(old);
  ASSERT_TRUE(written) << written.GetStatus().Text();
  struct stat info {};
  ASSERT_EQ(::stat(written->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  for (const auto& made : {folder.Path() / "mail", folder.Path() / "mail" / "Queue"}) {
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 02770u) << made;
  }
}

TEST(SmtpSenderLogin, AResolvedLoginIsTheLoginInUse) {
  auto resolver = [](int id) -> std::optional<MailLogin> {
    if (id == 4) return MailLogin{"mailer", ""};  // stored without a password
    if (id == 5) return MailLogin{"mailer", "pw"};
    return std::nullopt;
  };
  SMTP_Sender sender("127.0.0.1", 25, "Quorvantis", resolver);
  struct Case {
    int id;
    int loginId;
  } cases[] = {{5, 5}, {4, 4}, {0, -1}, {-1, -1}, {9, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(sender.UseSecurityLogin(c.id));
    EXPECT_EQ(sender.LoginId(), c.loginId);
  }
  EXPECT_TRUE(sender.SetLogin("user", "pw"));
  EXPECT_EQ(sender.LoginId(), -1);
}

// ------------------------------------------------------------ scripted server

class SmtpScripted : public ::testing::Test {
 protected:
  std::unique_ptr<ScriptedSmtpServer> StartServer(ScriptedSmtpServer::Options options = {}) {
    auto server = std::make_unique<ScriptedSmtpServer>(options);
    std::string error;
    EXPECT_TRUE(server->Start(&error)) << error;
    return server;
  }

  SMTP_Sender MakeSender(int port) {
    return SMTP_Sender("127.0.0.1", port, "Quorvantis Server Monitoring", {}, clock);
  }

  test::TempFolder folder;
  test::ManualClock clock{*DateTime::FromCivil({2026, 3, 4, 5, 6, 7, 0})};
};

TEST_F(SmtpScripted, SendsTheMailWithComposedHeaders) {
  auto server = StartServer();
  SMTP_Sender sender = MakeSender(server->Port());
  sender.SetMessage("Ops@Example.com;admin@example.com", "monitor@example.com", "Disk full");
  sender.SetHtml(false);
  EXPECT_EQ(sender.SendMail({"Disk C: is full", "----", ".leading dot"}), 1) << sender.Transcript();
  ASSERT_EQ(server->MailsAccepted(), 1);
  EXPECT_EQ(server->Connections(), 1);

  const auto lines = server->Lines();
  EXPECT_EQ(lines.front(), "EHLO Quorvantis Server Monitoring");
  EXPECT_TRUE(AnyLineStartsWith(lines, "MAIL FROM:<monitor@example.com>"));
  EXPECT_TRUE(AnyLineStartsWith(lines, "RCPT TO:<ops@example.com>"));
  EXPECT_TRUE(AnyLineStartsWith(lines, "RCPT TO:<admin@example.com>"));
  EXPECT_TRUE(AnyLineStartsWith(lines, "QUIT"));

  const std::string mail = server->Mails()[0];
  EXPECT_TRUE(Contains(mail, "From: Quorvantis Server Monitoring <monitor@example.com>\r\n")) << mail;
  EXPECT_TRUE(Contains(mail, "To: Quorvantis Server Monitoring recipients <recipients@quorvantis.invalid>\r\n"));
  EXPECT_FALSE(Contains(mail, "ops@example.com")) << "real recipients stay out of the headers";
  EXPECT_TRUE(Contains(mail, "Subject: Disk full\r\n"));
  EXPECT_TRUE(Contains(mail, "Content-Type: text/plain; charset=UTF-8\r\n"));
  EXPECT_TRUE(Contains(mail, "\r\n\r\nDisk C: is full\r\n" + std::string(42, '-') + "\r\n.leading dot\r\n")) << mail;

  const std::string& t = sender.Transcript();
  EXPECT_TRUE(t.starts_with(">> Connect\r\n<< 220 scripted.test ESMTP ready\r\n>> Helo\r\n")) << t;
  EXPECT_TRUE(Contains(t, ">> Send\r\n<< 250 2.1.0 OK\r\n")) << t;
  EXPECT_TRUE(t.ends_with(">> Quit\r\n<< 221 2.0.0 Bye\r\n[OK]\r\n")) << t;
  EXPECT_EQ(sender.Log(), "- SendMail -\r\n");
}

TEST_F(SmtpScripted, ALongSubjectIsFoldedAndTheServerTakesTheMail) {
  std::string spaced;
  while (spaced.size() < 1500) spaced += "Disk full on server-17 ";
  for (const std::string& subject : {spaced, std::string(1500, 'x')}) {
    auto server = StartServer();
    SMTP_Sender sender = MakeSender(server->Port());
    sender.SetMessage("ops@example.com", "monitor@example.com", subject);
    sender.SetHtml(false);
    ASSERT_EQ(sender.SendMail({"Disk C: is full"}), 1) << sender.Transcript();
    EXPECT_FALSE(Contains(sender.Transcript(), "Line too long")) << sender.Transcript();
    ASSERT_EQ(server->MailsAccepted(), 1);
    EXPECT_EQ(Decoded(Unfolded(HeadLines(server->Mails()[0]), "Subject")), subject);
  }
}

TEST_F(SmtpScripted, HtmlMailCarriesTheHtmlBody) {
  auto server = StartServer();
  SMTP_Sender sender = MakeSender(server->Port());
  sender.SetMessage("ops@example.com", "monitor@example.com", "Report");
  sender.SetHtml(true);
  EXPECT_EQ(sender.SendMail({"<b>Status</b>"}), 1) << sender.Transcript();
  const std::string mail = server->Mails().at(0);
  EXPECT_TRUE(Contains(mail, "Content-Type: text/html; charset=UTF-8\r\n"));
  EXPECT_TRUE(Contains(mail, "<b>Status</b><br />\r\n<span style='font-size: 10px; color: gray;'>"
                             "Quorvantis Server Monitoring. 2026.03.04, 05:06:07</span>"))
      << mail;
}

TEST_F(SmtpScripted, StepCodesOfTheLastAttempt) {
  struct Case {
    FailAt failAt;
    int expected;
    const char* failureLine;
  };
  const std::vector<Case> cases = {
      {FailAt::kGreeting, -3, "[Helo failed]"},      {FailAt::kHelo, -3, "[Helo failed]"},
      {FailAt::kAuth, -3, "[Authentication failed]"}, {FailAt::kMailFrom, -2, "[Send failed]"},
      {FailAt::kRcpt, -2, "[Send failed]"},          {FailAt::kData, -2, "[Send failed]"},
      {FailAt::kEndOfData, -2, "[Send failed]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failureLine + std::to_string(static_cast<int>(c.failAt)));
    auto server = StartServer({c.failAt, -1, true, false});
    SMTP_Sender sender = MakeSender(server->Port());
    sender.SetTransportSettings({false, true, ""});
    sender.SetLogin("mailer", "s3cret-Pa55");
    sender.SetQueueFolder(folder.Path().string());
    sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
    EXPECT_EQ(sender.SendMail({"body"}), c.expected);
    const std::string& t = sender.Transcript();
    EXPECT_EQ(server->Connections(), 2) << t;
    EXPECT_EQ(server->MailsAccepted(), 0);
    EXPECT_EQ(CountOf(t, ">> Connect\r\n"), 2) << t;
    EXPECT_EQ(CountOf(t, std::string(c.failureLine) + "\r\n"), 2) << t;
    // The abort names the server's refusal, not its answer to the closing QUIT.
    EXPECT_EQ(CountOf(t, ">> Abort<< 5"), 2) << t;
    EXPECT_TRUE(Contains(t, "Retrying (1)\r\n")) << t;
    EXPECT_FALSE(Contains(t, "s3cret")) << t;
    // Not sent: filed under "Queue" for the engine's queue pass.
    EXPECT_EQ(FilesIn(folder.Path() / "Queue").size(), 1u);
    EXPECT_FALSE(fs::exists(folder.Path() / "Success"));
    fs::remove_all(folder.Path() / "Queue");
  }
}

TEST_F(SmtpScripted, ConnectFailureOnBothAttempts) {
  const int port = test::UnusedLoopbackTcpPort();
  SMTP_Sender sender = MakeSender(port);
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  EXPECT_EQ(sender.SendMail({"body"}), -4);
  const std::string& t = sender.Transcript();
  EXPECT_TRUE(t.starts_with(">> Connect\r\n[Connect failed]\r\n")) << t;
  EXPECT_EQ(CountOf(t, ">> Connect\r\n"), 2) << t;
  EXPECT_EQ(CountOf(t, "[Connect failed]\r\n"), 2) << t;
  const auto retry = t.find("Retrying (1)\r\n");
  ASSERT_NE(retry, std::string::npos) << t;
  EXPECT_LT(t.find(">> Connect"), retry);
  EXPECT_NE(t.find(">> Connect", retry), std::string::npos);
  // One pause, before the second attempt.
  EXPECT_EQ(clock.Sleeps(), std::vector<Clock::Duration>{500ms});
}

TEST_F(SmtpScripted, AFailureAtQuitKeepsTheMailSentOnce) {
  for (FailAt failAt : {FailAt::kQuit, FailAt::kCloseAtQuit}) {
    auto server = StartServer({failAt, -1, false, false});
    SMTP_Sender sender = MakeSender(server->Port());
    sender.SetQueueFolder(folder.Path().string());
    sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
    EXPECT_EQ(sender.SendMail({"body"}), 1) << sender.Transcript();
    EXPECT_EQ(server->Connections(), 1);
    EXPECT_EQ(server->MailsAccepted(), 1);
    EXPECT_FALSE(Contains(sender.Transcript(), "Retrying")) << sender.Transcript();
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_TRUE(Contains(sender.Transcript(), "[Quit failed]\r\n[OK]\r\n")) << sender.Transcript();
    EXPECT_EQ(FilesIn(folder.Path() / "Success").size(), 1u);
    EXPECT_FALSE(fs::exists(folder.Path() / "Queue"));
    fs::remove_all(folder.Path() / "Success");
  }
}

TEST_F(SmtpScripted, TheRetrySucceedsAfterAFailedFirstAttempt) {
  auto server = StartServer({FailAt::kRcpt, 1, false, false});
  SMTP_Sender sender = MakeSender(server->Port());
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  EXPECT_EQ(sender.SendMail({"body"}), 1);
  EXPECT_EQ(server->Connections(), 2);
  EXPECT_EQ(server->MailsAccepted(), 1);
  const std::string& t = sender.Transcript();
  EXPECT_TRUE(Contains(t, "[Send failed]\r\n")) << t;
  EXPECT_TRUE(Contains(t, "Retrying (1)\r\n")) << t;
  EXPECT_TRUE(t.ends_with("[OK]\r\n")) << t;
  EXPECT_EQ(clock.Sleeps(), std::vector<Clock::Duration>{500ms});
}

TEST_F(SmtpScripted, MissingHostOrRecipientsAnswerMinusFiveWithoutConnecting) {
  auto server = StartServer();
  SMTP_Sender noRecipients = MakeSender(server->Port());
  noRecipients.SetQueueFolder(folder.Path().string());
  noRecipients.SetMessage(";", "monitor@example.com", "Disk full");
  EXPECT_EQ(noRecipients.SendMail({"body"}), -5);
  EXPECT_EQ(noRecipients.Log(), "- SendMail -\r\nError. Setup not correct\r\n");
  EXPECT_EQ(noRecipients.Transmit({"body"}), -5);

  SMTP_Sender noHost("", server->Port(), "Quorvantis");
  noHost.SetQueueFolder(folder.Path().string());
  noHost.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  EXPECT_EQ(noHost.SendMail({"body"}), -5);

  EXPECT_EQ(server->Connections(), 0);
  EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST_F(SmtpScripted, ALoginIsNeverSentWithoutTls) {
  // The server offers AUTH but no STARTTLS, or offers STARTTLS and refuses it.
  for (bool offerStartTls : {false, true}) {
    SCOPED_TRACE(offerStartTls);
    auto server = StartServer({FailAt::kNothing, -1, true, offerStartTls});
    SMTP_Sender sender = MakeSender(server->Port());
    sender.SetLogin("mailer", "s3cret-Pa55");
    sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
    EXPECT_EQ(sender.SendMail({"body"}), -3);
    const std::string& t = sender.Transcript();
    EXPECT_EQ(CountOf(t, "[Authentication refused: no TLS]\r\n"), 2) << t;
    EXPECT_FALSE(AnyLineStartsWith(server->Lines(), "AUTH"));
    EXPECT_FALSE(AnyLineStartsWith(server->Lines(), "MAIL"));
    EXPECT_EQ(server->MailsAccepted(), 0);
  }
}

TEST_F(SmtpScripted, WithoutRequireTlsTheLoginRunsButStaysOutOfTheTranscript) {
  auto server = StartServer({FailAt::kNothing, -1, true, false});
  SMTP_Sender sender = MakeSender(server->Port());
  sender.SetTransportSettings({false, true, ""});
  sender.SetLogin("mailer", "s3cret-Pa55");
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  EXPECT_EQ(sender.SendMail({"body"}), 1) << sender.Transcript();
  EXPECT_TRUE(AnyLineStartsWith(server->Lines(), "AUTH"));
  const std::string& t = sender.Transcript();
  EXPECT_TRUE(Contains(t, ">> Auth\r\n<< 235 2.7.0 Authentication successful\r\n")) << t;
  // Neither the secret nor any base64 form of the login reaches the text.
  for (const char* secret : {"s3cret", "mailer", "bWFpbGVy", "czNjcmV0", "AG1haWxlcgBzM2NyZXQ"}) {
    EXPECT_FALSE(Contains(t, secret)) << secret << "\n" << t;
  }
}

TEST_F(SmtpScripted, AnonymousMailGoesOnWhenStartTlsIsRefused) {
  auto server = StartServer({FailAt::kNothing, -1, false, true});
  SMTP_Sender sender = MakeSender(server->Port());
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  EXPECT_EQ(sender.SendMail({"body"}), 1) << sender.Transcript();
  EXPECT_TRUE(AnyLineStartsWith(server->Lines(), "STARTTLS"));
  EXPECT_FALSE(AnyLineStartsWith(server->Lines(), "AUTH"));
}

TEST_F(SmtpScripted, StoredLoginsComeFromTheResolver) {
  auto server = StartServer({FailAt::kNothing, -1, true, false});
  std::vector<int> asked;
  auto resolver = [&](int id) -> std::optional<MailLogin> {
    asked.push_back(id);
    if (id == 7) return MailLogin{"mailer", "s3cret-Pa55"};
    return std::nullopt;
  };
  SMTP_Sender sender("127.0.0.1", server->Port(), "Quorvantis", resolver);
  sender.SetTransportSettings({false, true, ""});
  sender.SetQueueFolder(folder.Path().string());
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");

  // Id 0 is "no login": anonymous, the resolver is not asked.
  EXPECT_TRUE(sender.UseSecurityLogin(0));
  EXPECT_EQ(sender.LoginId(), -1);
  EXPECT_EQ(sender.SendMail({"body"}), 1);
  EXPECT_FALSE(AnyLineStartsWith(server->Lines(), "AUTH"));
  EXPECT_TRUE(Contains(ReadFile(sender.LastMailLogPath()), "\r\nLogin=-1\r\n"));

  // A login that does not resolve leaves the sender anonymous.
  EXPECT_TRUE(sender.UseSecurityLogin(9));
  EXPECT_EQ(sender.LoginId(), -1);

  EXPECT_TRUE(sender.UseSecurityLogin(7));
  EXPECT_EQ(sender.LoginId(), 7);
  EXPECT_EQ(sender.SendMail({"body"}), 1);
  EXPECT_TRUE(AnyLineStartsWith(server->Lines(), "AUTH"));
  EXPECT_TRUE(Contains(ReadFile(sender.LastMailLogPath()), "\r\nLogin=7\r\n"));
  EXPECT_EQ(asked, (std::vector<int>{9, 7}));

  // Another server clears the login.
  sender.SetServer("127.0.0.1", server->Port());
  EXPECT_EQ(sender.LoginId(), -1);
}

TEST_F(SmtpScripted, MailLogFilesUnderSuccessAndQueue) {
  auto server = StartServer({FailAt::kRcpt, 2, false, false});
  SMTP_Sender sender = MakeSender(server->Port());
  sender.SetQueueFolder(folder.Path().string());
  sender.SetHtml(false);
  sender.SetMessage("B@x.com;a@x.com", "monitor@example.com", "Disk\r\nfull");
  EXPECT_EQ(sender.SendMail({"line 1", "----"}), -2);  // both attempts refused
  EXPECT_EQ(sender.SendMail({"line 2"}), 1);
  EXPECT_EQ(sender.SendCounter(), 2);

  const auto queued = FilesIn(folder.Path() / "Queue");
  const auto sent = FilesIn(folder.Path() / "Success");
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  // Named by the sender's clock, which the retry pause moved on.
  EXPECT_EQ(clock.TotalSlept(), 500ms);
  EXPECT_EQ(queued[0].filename(), MailLog::FileName(clock.Now(), 1));
  EXPECT_EQ(sent[0].filename(), MailLog::FileName(clock.Now(), 2));
  EXPECT_EQ(queued[0].filename().string().size(), 22u);
  EXPECT_EQ(sent[0], sender.LastMailLogPath());

  const std::string text = ReadFile(queued[0]);
  const std::string expected = "From=monitor@example.com\r\nTo=b@x.com;a@x.com\r\nLogin=-1\r\nSMTP Server=127.0.0.1\r\n"
                               "SMTP Port=" + std::to_string(server->Port()) +
                               "\r\nHTML Formatted=No\r\nLog Message=- SendMail -. \r\nSubject=Diskfull\r\n"
                               "line 1\r\n" + std::string(42, '-') + "\r\n";
  EXPECT_EQ(text, expected);
}

TEST_F(SmtpScripted, RcptCarriesTheAddressesAndTheHeadersNoRecipient) {
  auto server = StartServer();
  SMTP_Sender sender = MakeSender(server->Port());
  sender.SetQueueFolder(folder.Path().string());
  sender.SetHtml(false);
  sender.SetMessage("Jane Doe <JDoe@corp.local>; \"Ops; Night\" <ops@corp.local>, Doe, John <john@corp.local>, "
                    "jdoe@corp.local",
                    "Monitor <monitor@example.com>", "Too many logins");
  EXPECT_EQ(sender.Recipients(), (std::vector<std::string>{"jane doe <jdoe@corp.local>",
                                                           "\"ops; night\" <ops@corp.local>",
                                                           "doe, john <john@corp.local>", "jdoe@corp.local"}));
  EXPECT_EQ(sender.SendMail({"body"}), 1) << sender.Transcript();

  std::vector<std::string> rcpt;
  for (const auto& line : server->Lines()) {
    if (line.starts_with("RCPT")) rcpt.push_back(line);
  }
  // Each address once, without its name.
  EXPECT_EQ(rcpt, (std::vector<std::string>{"RCPT TO:<jdoe@corp.local>", "RCPT TO:<ops@corp.local>",
                                            "RCPT TO:<john@corp.local>"}));
  EXPECT_TRUE(AnyLineStartsWith(server->Lines(), "MAIL FROM:<monitor@example.com>"));

  // The headers name no recipient: To is the placeholder, and no Cc.
  const std::string mail = server->Mails().at(0);
  std::string head = TextTools::ToLowerAscii(mail.substr(0, mail.find("\r\n\r\n") + 2));
  EXPECT_TRUE(Contains(head, "\r\nto: quorvantis server monitoring recipients <recipients@quorvantis.invalid>\r\n"))
      << head;
  EXPECT_FALSE(Contains(head, "\r\ncc:")) << head;
  for (const char* part : {"jane", "jdoe", "john", "ops@corp", "night"}) EXPECT_FALSE(Contains(head, part)) << part;
  EXPECT_TRUE(Contains(head, "from: quorvantis server monitoring <monitor@example.com>\r\n")) << head;

  // The mail log keeps the names, and reads back to the same list.
  const std::string text = ReadFile(sender.LastMailLogPath());
  EXPECT_TRUE(Contains(text, "\r\nTo=jane doe <jdoe@corp.local>;\"ops; night\" <ops@corp.local>;"
                             "doe, john <john@corp.local>;jdoe@corp.local\r\n"))
      << text;
  SMTP_Sender again = MakeSender(server->Port());
  again.SetMessage(MailLog::Parse(text).to, "monitor@example.com", "s");
  EXPECT_EQ(again.Recipients(), sender.Recipients());
}

TEST_F(SmtpScripted, ShortQueueFolderWritesNoMailLog) {
  auto server = StartServer();
  const fs::path old = fs::current_path();
  fs::current_path(folder.Path());
  SMTP_Sender sender = MakeSender(server->Port());
  sender.SetQueueFolder("q/");
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  EXPECT_EQ(sender.SendMail({"body"}), 1);
  fs::current_path(old);
  EXPECT_TRUE(FilesIn(folder.Path()).empty());
  EXPECT_TRUE(sender.LastMailLogPath().empty());
}

TEST_F(SmtpScripted, TheHeloNameIsSentAsGiven) {
  auto server = StartServer();
  SMTP_Sender sender("127.0.0.1", server->Port(), "Ops/Monitor?#1 100%\r\nRSET");
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  EXPECT_EQ(sender.SendMail({"body"}), 1) << sender.Transcript();
  EXPECT_EQ(server->Lines().front(), "EHLO Ops/Monitor?#1 100%RSET");
}

TEST_F(SmtpScripted, UnusableServerAddressesAreRefused) {
  for (const char* host : {"mail.example.com/x", "user@127.0.0.1", "127.0.0.1 x"}) {
    SMTP_Sender sender(host, 25, "Quorvantis", {}, clock);
    sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
    EXPECT_EQ(sender.SendMail({"body"}), -4) << host;
    EXPECT_TRUE(Contains(sender.Transcript(), "[Connect failed]")) << sender.Transcript();
  }
}

// ------------------------------------------------------------ aiosmtpd

class SmtpAiosmtpd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PythonSmtpServer::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    mailbox = folder.Path() / "mailbox";
    passwordFile = folder.Path() / "password";
    std::ofstream(passwordFile) << "c0rrect-Horse\n";
  }

  void StartServer(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--mailbox", mailbox.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string error;
    ASSERT_TRUE(server.Start(test::TestServerScript("mail_server.py"), args, &error)) << error;
  }

  void MakeCertificate() {
    std::string error;
    ASSERT_TRUE(test::MakeThrowAwayCertificate(folder.Path(), &error)) << error;
  }

  std::vector<std::string> TlsArgs() const {
    return {"--cert", (folder.Path() / "cert.pem").string(), "--key", (folder.Path() / "key.pem").string()};
  }

  test::TempFolder folder;
  fs::path mailbox;
  fs::path passwordFile;
  test::PythonSmtpServer server;
  test::ManualClock clock;
};

TEST_F(SmtpAiosmtpd, DeliversIntoTheMailbox) {
  StartServer({});
  SMTP_Sender sender("127.0.0.1", server.Port(), "Quorvantis", {}, clock);
  sender.SetHtml(false);
  sender.SetMessage("ops@example.com;admin@example.com", "monitor@example.com", "Prüfung: Disk full");
  EXPECT_EQ(sender.SendMail({"Disk C: is full", "Grüße"}), 1) << sender.Transcript();
  const auto messages = test::MaildirMessages(mailbox);
  ASSERT_EQ(messages.size(), 1u);
  const std::string& m = messages[0];
  EXPECT_TRUE(Contains(m, "X-MailFrom: monitor@example.com")) << m;
  EXPECT_TRUE(Contains(m, "X-RcptTo: ops@example.com, admin@example.com")) << m;
  EXPECT_TRUE(Contains(m, "Subject: =?UTF-8?B?")) << m;
  EXPECT_TRUE(Contains(m, "Disk C: is full")) << m;
  EXPECT_TRUE(Contains(m, "Gr=C3=BC=C3=9Fe")) << m;
}

TEST_F(SmtpAiosmtpd, LoginOverStartTls) {
  MakeCertificate();
  auto args = TlsArgs();
  args.insert(args.end(), {"--user", "mailer", "--password-file", passwordFile.string(), "--auth-require-tls"});
  StartServer(args);
  const std::string ca = (folder.Path() / "cert.pem").string();

  SMTP_Sender sender("127.0.0.1", server.Port(), "Quorvantis", {}, clock);
  sender.SetTransportSettings({true, true, ca});
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  sender.SetLogin("mailer", "c0rrect-Horse");
  EXPECT_EQ(sender.SendMail({"body"}), 1) << sender.Transcript();
  EXPECT_TRUE(Contains(sender.Transcript(), ">> StartTLS\r\n<< 220")) << sender.Transcript();
  EXPECT_TRUE(Contains(sender.Transcript(), ">> Auth\r\n<< 235")) << sender.Transcript();
  EXPECT_FALSE(Contains(sender.Transcript(), "c0rrect")) << sender.Transcript();
  EXPECT_EQ(test::MaildirMessages(mailbox).size(), 1u);

  sender.SetLogin("mailer", "wrong-Horse");
  EXPECT_EQ(sender.SendMail({"body"}), -3);
  EXPECT_EQ(CountOf(sender.Transcript(), "[Authentication failed]\r\n"), 2) << sender.Transcript();

  // The certificate is self-signed: without its CA file the server is not
  // trusted and nothing is sent.
  sender.SetLogin("mailer", "c0rrect-Horse");
  sender.SetTransportSettings({true, true, ""});
  EXPECT_EQ(sender.SendMail({"body"}), -3) << sender.Transcript();
  sender.SetTransportSettings({true, false, ""});
  EXPECT_EQ(sender.SendMail({"body"}), 1) << sender.Transcript();
  EXPECT_EQ(test::MaildirMessages(mailbox).size(), 2u);
}

TEST_F(SmtpAiosmtpd, LoginRefusedWhenTheServerHasNoTls) {
  StartServer({"--user", "mailer", "--password-file", passwordFile.string()});
  SMTP_Sender sender("127.0.0.1", server.Port(), "Quorvantis", {}, clock);
  sender.SetMessage("ops@example.com", "monitor@example.com", "Disk full");
  sender.SetLogin("mailer", "c0rrect-Horse");
  EXPECT_EQ(sender.SendMail({"body"}), -3);
  EXPECT_TRUE(Contains(sender.Transcript(), "[Authentication refused: no TLS]")) << sender.Transcript();
  EXPECT_TRUE(test::MaildirMessages(mailbox).empty());

  // Allowed explicitly, the login runs over the plain session.
  sender.SetTransportSettings({false, true, ""});
  EXPECT_EQ(sender.SendMail({"body"}), 1) << sender.Transcript();
  EXPECT_EQ(test::MaildirMessages(mailbox).size(), 1u);
}

}  // namespace
}  // namespace qv
