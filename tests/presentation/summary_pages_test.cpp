#include "common/presentation/summary_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tests/support/model_nodes.h"
#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

std::vector<std::string> Texts(const test::RecordingRichTextSink& sink) {
  std::vector<std::string> out;
  for (const auto& line : sink.Lines()) {
    std::string mark;
    if (line.style.bold) mark += "B";
    if (line.style.italic) mark += "I";
    if (line.bullet) mark += "*";
    out.push_back(mark + "|" + line.text);
  }
  return out;
}

TEST(ResponseFitsNode, ByStateAndKindOfNode) {
  const DynamicData device(1);
  const DynamicData user(0);
  struct Case {
    std::uint32_t options;
    bool device, user;
  };
  const std::vector<Case> cases = {
      {0, true, true},
      {kResponsePaused, false, false},
      {kResponseTemplate, false, false},
      {kResponseDeleted, false, false},
      {kResponseIgnoreDeviceEvents, false, true},
      {kResponseIgnoreUserEvents, true, false},
  };
  for (const Case& c : cases) {
    ResponseObject r;
    r.Image().options = c.options;
    EXPECT_EQ(ResponseFitsNode(r, device), c.device) << c.options;
    EXPECT_EQ(ResponseFitsNode(r, user), c.user) << c.options;
  }
}

TEST(ResponseSummary, MailResponseWithItsOwnServer) {
  ResponseObject r;
  r.Image().kind = kResponseKindMail;
  r.Image().options = kResponseOwnMailServer | kResponseTriggerSeverity | kResponseTriggerOccurrence |
                      kResponseIgnoreUserEvents | kResponseApprovedPairsOnly;
  r.Image().severity = 40;
  r.Image().occurrence = 3;
  r.Image().mailPort = 587;
  r.SetName("Mail ops");
  r.SetTargets("ops@example.org,<boss@example.org>");
  r.SetMailServerName("mail.example.org");
  r.SetMailSender("qv@example.org");
  test::RecordingRichTextSink sink;
  sink.AddLine("old");
  EXPECT_EQ(WriteResponseSummary(&r, sink, true, nullptr), 1);
  EXPECT_EQ(sink.Clears(), 1);
  EXPECT_EQ(sink.ScrollsToTop(), 1);
  EXPECT_EQ(sink.Background().role, RichBackgroundRole::kWindow);
  EXPECT_EQ(Texts(sink), (std::vector<std::string>{
                             "B|[Response triggered]", "B|Mail ops", "| " + ResponseKindName(1) + "\n",
                             "B|Trigger conditions", "*|Severity >= 40", "*|Occurrence >= 3",
                             "*|The response can only be triggered from approved monitors", "|", "B|Ignore",
                             "*|User events", "|", "B|Send to", "*|ops@example.org", "*|<boss@example.org>",
                             "B|\nCustom mailserver", "|Server: mail.example.org. Port: 587",
                             "|Sender: qv@example.org", "|", "|"}));
  EXPECT_EQ(sink.Lines()[1].colour, RichColour::Blue());
  EXPECT_EQ(sink.Lines()[1].pointSize, 12);
  EXPECT_EQ(WriteResponseSummary(nullptr, sink, false, nullptr), 0);
}

TEST(ResponseSummary, PausedTemplateProgram) {
  ResponseObject r;
  r.Image().kind = kResponseKindProcess;
  r.Image().options = kResponsePaused | kResponseTemplate;
  r.Image().maxParameterLength = 80;
  r.SetName("Restart");
  r.SetProcess("/opt/restart.sh", "", "--fast");
  test::RecordingRichTextSink sink;
  WriteResponseSummary(&r, sink, false, nullptr);
  EXPECT_EQ(sink.Background(), RichBackground::FromColourValue(kTemplateBackground));
  EXPECT_EQ(sink.Background().colour, (RichColour{239, 239, 239}));
  const auto lines = Texts(sink);
  EXPECT_EQ(lines[0], "B|[Response paused]");
  EXPECT_EQ(lines[1], "B|Restart [Template]");
  const std::vector<std::string> tail(lines.begin() + 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"B|Run", "|/opt/restart.sh", "B|\nProcess parameters", "|--fast",
                                            "I|(Max 80 characters after formatting)", "|", "|"}));
}

TEST(AssignedTargets, DevicesThenDomainsAndIdsAbove32767) {
  EngineData model;
  auto domain = std::make_unique<DomainWorkGroup>("corp", 3, nullptr);
  model.AppendDomain(std::move(domain));
  auto low = test::MakeNode(1, 7, "pc7", 3);
  low->flags |= kDdInheritMonitors;
  low->optionsA |= kDdOptionMonitors;
  model.AppendNode(std::move(low));
  // 32775 and 98311 share their low 16 bits with small or negative ids.
  // Members that do not inherit the domain's monitors are not counted.
  auto high = test::MakeNode(1, 32775, "pc32775", 3);
  high->flags &= ~kDdInheritMonitors;
  model.AppendNode(std::move(high));
  auto user = test::MakeNode(0, 98311, "anna", 3);
  user->optionsA &= ~kDdOptionMonitors;
  model.AppendNode(std::move(user));
  test::RecordingRichTextSink sink;
  const std::vector<std::int32_t> targets = {5, 32775, 98311, 4242, static_cast<std::int32_t>(0x80000003u), 7};
  EXPECT_EQ(WriteAssignedTargets(sink, "Targets", &targets, model), 1);
  EXPECT_EQ(Texts(sink), (std::vector<std::string>{"B|Targets", "B|\nDevices and users", "*|pc32775", "*|anna",
                                                   "*|pc7", "B|\nDomains", "*|corp (1 devices and users)", "|"}));
  test::RecordingRichTextSink domainsOnly;
  const std::vector<std::int32_t> onlyDomains = {1, static_cast<std::int32_t>(0x80000003u)};
  WriteAssignedTargets(domainsOnly, "T", &onlyDomains, model);
  for (const auto& line : domainsOnly.Lines()) EXPECT_NE(line.text, "\nDevices and users");
  EXPECT_EQ(WriteAssignedTargets(sink, "T", nullptr, model), -1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(MonitorSummary, QueryMonitorWithBooleanReference) {
  MonitorObject m;
  m.Image().kind = kMonitorKindWmi;
  m.Image().severity = 60;
  m.Image().allowedFailures = 2;
  m.Image().options = kMonitorRaiseSeverity | kMonitorEventWhenOffline | kMonitorWindowsOnly;
  m.Image().query.valueKind = kValueKindBoolean;
  m.Image().query.comparison = 1;
  m.Image().query.expectedBool = 1;
  m.SetName("Spooler");
  m.SetLocation("root\\cimv2");
  m.SetQueryText("SELECT Started FROM Win32_Service");
  test::RecordingRichTextSink sink;
  WriteMonitorSummary(&m, sink, nullptr);
  EXPECT_EQ(sink.Clears(), 1);
  EXPECT_EQ(sink.ScrollsToTop(), 1);
  const auto lines = Texts(sink);
  EXPECT_EQ(lines[0], "B|Spooler " + m.KindName());
  EXPECT_TRUE(sink.Lines()[2].style.underline);
  EXPECT_EQ(lines[2], "B|Severity 60 (Auto increase)");
  EXPECT_EQ(lines[3], "|\nTrigger responses after 3 events\n");
  const std::vector<std::string> rest(lines.begin() + 4, lines.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"B|Namespace", "*|root\\cimv2", "B|Query",
                                            "*|SELECT Started FROM Win32_Service", "B|Response type",
                                            "*|" + m.ValueKindName(), "B|Warn if response is",
                                            "*|" + m.ComparisonName() + " 'True'", "|", "B|Options",
                                            "*|Create an event if the target is offline",
                                            "*|Only run on WMI capable devices", "|"}));
  EXPECT_EQ(sink.Background().role, RichBackgroundRole::kWindow);
}

TEST(MonitorSummary, UserLoginModeTwoAndPausedTemplate) {
  MonitorObject m;
  m.Image().kind = kMonitorKindUserLogin;
  m.Image().options = kMonitorPaused | kMonitorTemplate;
  m.Image().user.mode = 2;
  m.Image().user.loginCount = 3;
  m.SetName("Logins");
  test::RecordingRichTextSink sink;
  WriteMonitorSummary(&m, sink, nullptr);
  const auto lines = Texts(sink);
  EXPECT_EQ(lines[0], "B|[Monitor paused]");
  EXPECT_EQ(lines[1], "B|Logins [Template] " + m.KindName());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "*|Warn if the user exceeds 3 simultaneously logins."), 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("*|Warn"); }), 1);
  EXPECT_EQ(sink.Background(), RichBackground::FromColourValue(kTemplateBackground));
}

TEST(MonitorSummary, IpRangeEndsAfterItsPortsAndDiskChecks) {
  MonitorObject range;
  range.Image().kind = kMonitorKindIpRange;
  range.Image().options = kMonitorEventWhenOffline;
  range.Image().ports.firstAddress = 0x0A000001;
  range.Image().ports.lastAddress = 0x0A000004;
  range.Image().ports.rangeFlags[2] = 1;
  range.Image().ports.ports[0] = 80;
  range.Image().ports.portOptions[0] = 1;
  test::RecordingRichTextSink sink;
  WriteMonitorSummary(&range, sink, nullptr);
  const auto lines = Texts(sink);
  const std::vector<std::string> tail(lines.begin() + 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"B|Scan range 10.0.0.1 to 10.0.0.4", "|(4 addresses)", "|",
                                            "B|Exceptions", "*|10.0.0.3", "|", "B|Ports", "*|80", "|"}));

  MonitorObject disk;
  disk.Image().kind = kMonitorKindDiskMemory;
  disk.Image().diskMemory.diskSetup = kCheckEnabled | kCheckRelative;
  disk.Image().diskMemory.diskRelative = (10u << 16) | 20u;
  disk.Image().diskMemory.diskOptions = 3;
  test::RecordingRichTextSink diskSink;
  WriteMonitorSummary(&disk, diskSink, nullptr);
  const auto diskLines = Texts(diskSink);
  const std::vector<std::string> part(diskLines.begin() + 4, diskLines.end());
  EXPECT_EQ(part, (std::vector<std::string>{"B|Monitor disk usage", "|(Monitor individual disk partitions)", "|",
                                            "B|Create an event if free space is below:", "*|20 % (Notify)",
                                            "*|10 % (Critical)", "|", "I|Memory monitor disabled", "|", "B|Options",
                                            "*|Only monitor upon audit", "|"}));
}

}  // namespace
}  // namespace qv
