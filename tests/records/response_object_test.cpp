#include "common/records/response_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/base/comma_text.h"

namespace qv {
namespace {

const std::string kSpan = "<span style='font-family: sans-serif'>";

TEST(ResponseObject, MailActionNamesTheServerOnlyWithItsOwnServerBit) {
  ResponseObject r;
  r.Image().kind = kResponseKindMail;
  r.SetTargets("ops@example.org,boss@example.org");
  r.SetMailServerName("mail.example.org");
  EXPECT_EQ(r.ActionDescription(), "Send to: " + kSpan + "ops@example.org,boss@example.org</span>. ");
  r.Image().options |= kResponseOwnMailServer;
  EXPECT_EQ(r.ActionDescription(),
            "Send to: " + kSpan + "ops@example.org,boss@example.org</span>. Mailserver: <i>mail.example.org</i>");
}

TEST(ResponseObject, ProcessActionReadsTheCommaText) {
  ResponseObject r;
  r.Image().kind = kResponseKindProcess;
  r.SetTargets("failover.cmd");
  EXPECT_EQ(r.ActionDescription(), "Execute: " + kSpan + "failover.cmd</span> ");
  r.SetProcess("/opt/tools/fail over.sh", "/var/tmp", "--node %DEVICE%");
  EXPECT_EQ(r.Targets(), "\"/opt/tools/fail over.sh\",/var/tmp,\"--node %DEVICE%\"");
  EXPECT_EQ(r.ActionDescription(), "Execute: " + kSpan + "/opt/tools/fail over.sh</span> . Parameters: " + kSpan +
                                       "--node %DEVICE%</span> (in " + kSpan + "/var/tmp</span>).");
  r.SetProcess("run.sh", "", "-x");
  EXPECT_EQ(r.ActionDescription(), "Execute: " + kSpan + "run.sh</span> . Parameters: " + kSpan + "-x</span> ");
  r.SetProcess("run.sh", "/srv", "");
  EXPECT_EQ(r.ActionDescription(), "Execute: " + kSpan + "run.sh</span> (in " + kSpan + "/srv</span>).");
}

TEST(ResponseObject, ActionTextsAreEscaped) {
  ResponseObject r;
  r.Image().kind = kResponseKindMail;
  r.Image().options |= kResponseOwnMailServer;
  r.SetTargets("<a@b>");
  r.SetMailServerName("m&x");
  EXPECT_EQ(r.ActionDescription(), "Send to: " + kSpan + "&lt;a@b&gt;</span>. Mailserver: <i>m&amp;x</i>");
  r.Image().kind = kResponseKindProcess;
  r.SetProcess("<script>", "a'b", "\"q\"");
  EXPECT_EQ(r.ActionDescription(), "Execute: " + kSpan + "&lt;script&gt;</span> . Parameters: " + kSpan +
                                       "&quot;q&quot;</span> (in " + kSpan + "a&#39;b</span>).");
}

TEST(ResponseObject, OtherKindsHaveNoAction) {
  ResponseObject r;
  r.SetTargets("x");
  for (std::uint8_t kind : {kResponseKindLog, kResponseKindShutdown, std::uint8_t{0}, std::uint8_t{9}}) {
    r.Image().kind = kind;
    EXPECT_EQ(r.ActionDescription(), "") << int(kind);
  }
}

TEST(ResponseObject, TriggerDescription) {
  ResponseObject r;
  r.Image().severity = 40;
  r.Image().occurrence = 3;
  r.Image().duration = 15;
  struct Case {
    std::uint32_t options;
    bool prefix;
    std::string expected;
  };
  const Case cases[] = {
      {kResponseAllConditions, false, " All conditions must be met"},
      {kResponseAllConditions, true, "Triggers:  All conditions must be met"},
      {0, true, "Triggers: "},
      {0, false, ""},
      {kResponseTriggerSeverity | kResponseTriggerOccurrence | kResponseTriggerDuration, true,
       "Triggers: Severity >= 40. Occurrence >= 3. Lasted for >= 15 minutes. "},
      {kResponseTriggerDuration | kResponseAllConditions, false,
       "Lasted for >= 15 minutes.  All conditions must be met"},
  };
  for (const auto& c : cases) {
    r.Image().options = c.options;
    EXPECT_EQ(r.TriggerDescription(c.prefix), c.expected) << c.options;
  }
}

TEST(ResponseObject, NamesAndCaptions) {
  EXPECT_EQ(ResponseKindName(1), "Email");
  EXPECT_EQ(ResponseKindName(2), "Log");
  EXPECT_EQ(ResponseKindName(3), "Process");
  EXPECT_EQ(ResponseKindName(4), "Shutdown");
  EXPECT_EQ(ResponseKindName(5), "Unknown");
  EXPECT_EQ(ResponseKindDescription(1),
            "A response that will send an email with the event message to one or more email recipients.");
  EXPECT_EQ(ResponseKindDescription(3),
            "Use this response to start an external process.\r\nAn external process can be an application, a batch "
            "file, a command or any other process that can be executed - for instance a VBScript that starts an "
            "automated failover process.");
  EXPECT_EQ(ResponseKindDescription(2), "The response is unknown");
  ResponseObject r;
  r.SetName(std::string(40, 'n'));
  EXPECT_EQ(r.GetName(), std::string(31, 'n'));
  r.SetName("Mail admins");
  EXPECT_EQ(r.ListCaption(), "Mail admins");
  r.Image().options = kResponseTemplate;
  EXPECT_EQ(r.ListCaption(), " Mail admins");
  r.SetMailSender("qv@example.org");
  EXPECT_EQ(r.MailSender(), "qv@example.org");
  EXPECT_EQ(r.ImageIndex(), 33);
  EXPECT_EQ(kResponseDefaultMailPort, 25u);
}

TEST(ResponseObject, ImageRoundTripAndFixture) {
  std::array<std::uint8_t, kResponseRecordSize> fixture{};
  fixture[0] = 0x80;   // locator
  fixture[16] = 0xFF;  // id -1
  fixture[17] = 0xFF;
  fixture[18] = 40;    // severity
  fixture[20] = 2;     // revision
  fixture[22] = 3;     // occurrence
  fixture[24] = 0xE7;  // duration 999
  fixture[25] = 0x03;
  fixture[26] = kResponseKindMail;
  fixture[27] = 0x5A;  // not settled, carried
  fixture[28] = 0x04;  // all conditions
  fixture[29] = 0x07;  // severity, occurrence, duration triggers
  fixture[31] = 0x10;  // approved pairings only (bit 28)
  std::memcpy(&fixture[44], "Mail", 4);
  std::memcpy(&fixture[76], "smtp.example.org", 16);
  fixture[204] = 25;
  std::memcpy(&fixture[208], "note", 4);
  fixture[464] = 0x33;  // a stale list pointer
  fixture[468] = 200;   // parameter length
  fixture[470] = 0x44;  // not settled, carried
  fixture[504] = 0x55;  // a stale next pointer
  fixture[509] = 0x66;  // not settled, carried
  std::memcpy(&fixture[512], "a@b", 3);
  auto r = ResponseObject::FromBytes(fixture);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Id(), -1);
  EXPECT_EQ(r->Image().duration, 999);
  EXPECT_TRUE(r->HasOption(kResponseApprovedPairsOnly));
  EXPECT_EQ(r->GetName(), "Mail");
  EXPECT_EQ(r->MailServerName(), "smtp.example.org");
  EXPECT_EQ(r->Image().mailPort, 25u);
  EXPECT_EQ(r->ResponseText(), "note");
  EXPECT_EQ(r->Image().maxParameterLength, 200);
  EXPECT_EQ(r->Targets(), "a@b");
  EXPECT_TRUE(r->Matches().empty());
  EXPECT_EQ(r->TriggerDescription(false),
            "Severity >= 40. Occurrence >= 3. Lasted for >= 999 minutes.  All conditions must be met");
  auto expected = fixture;
  expected[464] = 0;
  expected[504] = 0;
  EXPECT_EQ(r->ToBytes(), expected);
  EXPECT_FALSE(ResponseObject::FromBytes(std::span(fixture).first(100)));
}

TEST(ResponseObject, ChainOwnsItsRest) {
  auto head = std::make_unique<ResponseObject>();
  head->SetNext(std::make_unique<ResponseObject>());
  head->Next()->Image().id = 7;
  head->Matches().push_back(ResponseMatch{nullptr, nullptr, 5});
  EXPECT_EQ(head->Next()->Id(), 7);
  auto rest = head->SetNext(nullptr);
  EXPECT_EQ(rest->Id(), 7);
  EXPECT_EQ(head->Next(), nullptr);
}

TEST(CommaText, ParseAndCompose) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  const Case parsed[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,,c", {"a", "", "c"}},
      {"a,", {"a", ""}},
      {" a , b ", {"a", "b"}},
      {"a b", {"a", "b"}},  // a blank ends an unquoted item
      {"\"C:\\Program Files\\x.exe\",\"\",\"-q \"\"x\"\"\"", {"C:\\Program Files\\x.exe", "", "-q \"x\""}},
      {"\"open", {"open"}},
      {"", {}},
  };
  for (const auto& c : parsed) EXPECT_EQ(ParseCommaText(c.text), c.items) << c.text;
  const std::vector<std::vector<std::string>> lists = {
      {"prog", "", "params"}, {"with blank", "a,b", "q\"uote"}, {"", "dir"}, {"x", "", ""}, {""}};
  for (const auto& items : lists) EXPECT_EQ(ParseCommaText(ComposeCommaText(items)), items) << ComposeCommaText(items);
}

}  // namespace
}  // namespace qv
