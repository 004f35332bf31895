#include "common/presentation/event_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tests/support/html_check.h"

namespace qv {
namespace {

std::unique_ptr<MonitorObject> Monitor(std::uint8_t kind, std::int16_t id = 7, const char* name = "Watch") {
  auto m = std::make_unique<MonitorObject>();
  m->Image().kind = kind;
  m->Image().id = id;
  m->Image().severity = 50;
  m->SetName(name);
  return m;
}

const TimeTag kNow = TimeTag::FromRaw(TimeTag::Pack(DateTime(46000.5)));

std::unique_ptr<EventMessage> Build(const EventObject& event, const MonitorObject* monitor,
                                    std::string_view name = "pc1", const ResponseObject* response = nullptr,
                                    EventTargetRecord target = {}, const DynamicData* firstDevice = nullptr,
                                    const DynamicData* firstUser = nullptr) {
  return BuildEventMessage(name, monitor, event, response, target, firstDevice, firstUser, kNow);
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(EventTexts, CommonFields) {
  auto monitor = Monitor(kMonitorKindPort);
  EventObject event(7, 12, false, kMonitorKindPort);
  event.SetOccurrences(3);
  event.SetTime(TimeTag::FromRaw(TimeTag::Pack(DateTime(46000.25))));
  event.SetFlags(kEventFlagIgnored | (1u << 4));
  auto m = Build(event, monitor.get());
  EXPECT_TRUE(m->Built);
  EXPECT_TRUE(m->HasMonitor);
  EXPECT_TRUE(m->Ignored);
  EXPECT_FALSE(m->Notification);
  EXPECT_FALSE(m->UserEvent);
  EXPECT_EQ(m->RepeatCount, 3);
  EXPECT_EQ(m->Source, "pc1");
  EXPECT_EQ(m->EventTime, kNow.StampText());
  EXPECT_EQ(m->FirstEventTime, "2025-12-09, 06:00");
  EXPECT_EQ(m->MonitorId, "7");
  EXPECT_EQ(m->MonitorName, "Watch");
  EXPECT_EQ(m->MonitorKind, "Port monitor");
  EXPECT_EQ(m->Severity, "53");  // 50 plus three occurrences (flag bit 4)
  EXPECT_EQ(m->Lines.front(), "S_<b><font color='red'>Ignored</font></b>");
  EXPECT_EQ(m->ImageIndex, kEventImageEvent);

  EventObject bare(0, 0, false, kEventKindNotification);
  auto n = Build(bare, nullptr, "");
  EXPECT_EQ(n->Source, "Quorvantis");
  EXPECT_TRUE(n->Notification);
  EXPECT_EQ(n->ImageIndex, kEventImageNotification);
}

TEST(EventTexts, UnsetNowTakesTheCurrentTime) {
  EventObject event(7, 1, false, kMonitorKindPort);
  TimeTag before;
  before.SetNow();
  auto m = BuildEventMessage("x", nullptr, event, nullptr, {}, nullptr, nullptr, TimeTag{});
  TimeTag after;
  after.SetNow();
  EXPECT_TRUE(m->EventTime == before.StampText() || m->EventTime == after.StampText()) << m->EventTime;
}

TEST(EventTexts, PortAndIpRange) {
  const std::vector<std::int32_t> values = {80, 443, (2 << 16) | 8080, 22, 0x0A000005};
  auto port = Monitor(kMonitorKindPort);
  EventObject event(7, 1, false, kMonitorKindPort);
  event.SetData(values);
  auto m = Build(event, port.get());
  ASSERT_EQ(m->Lines.size(), 2u);
  EXPECT_EQ(m->Lines[0], "S_<b>5 ports failed to reply</b><br />");
  EXPECT_EQ(CountOf(m->Lines[1], "<li>"), 5);
  EXPECT_EQ(CountOf(m->Lines[1], " (Scan aborted)"), 1);
  EXPECT_NE(m->Lines[1].find("<li>8080 (Scan aborted)</li><br />"), std::string::npos) << m->Lines[1];
  EXPECT_EQ(m->Lines[1].rfind("D_Failed ports:<br /><li>80</li><br />", 0), 0u) << m->Lines[1];

  auto range = Monitor(kMonitorKindIpRange);
  EventObject rangeEvent(7, 1, false, kMonitorKindIpRange);
  rangeEvent.SetData(values);
  auto r = Build(rangeEvent, range.get());
  EXPECT_EQ(r->Source, "10.0.0.5");
  EXPECT_EQ(r->Lines[0], "S_<b>4 ports failed to reply</b><br />");
  EXPECT_EQ(CountOf(r->Lines[1], "<li>"), 4);

  EventObject offline(7, 1, false, kMonitorKindPort);
  EXPECT_EQ(Build(offline, port.get())->Lines, std::vector<std::string>{"S_Offline"});
  rangeEvent.SetData({0});
  EXPECT_EQ(Build(rangeEvent, range.get())->Source, "N/A");
}

EventObject QueryFailure(std::int32_t lines, std::vector<std::pair<int, std::string>> failing) {
  EventObject event(7, 1, false, kMonitorKindWmi);
  std::vector<std::int32_t> data = {0, -1, lines};
  std::string text;
  for (const auto& [index, line] : failing) {
    data.push_back(index);
    data.push_back(1);
    text += "{" + line + "}";
  }
  event.SetData(data);
  event.SetText(text);
  event.SetWord20(static_cast<std::uint32_t>(failing.size()));
  return event;
}

// The HTML of a message as a mail holds it, checked as a page; the event
// lines list their items without a list element, which is all the strict
// check may say.
std::vector<std::string> MailProblems(const EventMessage& message) {
  std::vector<std::string> html;
  message.AppendHtml(html);
  std::string body;
  for (const std::string& item : html) body += item + "\n";
  const test::HtmlCheck check =
      test::CheckHtml("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n" + body + "</body>\n</html>\n");
  std::vector<std::string> problems;
  for (const std::string& problem : check.problems) {
    if (problem.find("<li> directly inside") == std::string::npos) problems.push_back(problem);
  }
  return problems;
}

// A list longer than a line renders is cut at whole items, the rest
// counted in a last item, so the mail stays valid HTML: many long errors
// with references and two-byte characters, and many failed ports.
TEST(EventTexts, LongListsAreCutAtWholeItemsAndCountTheRest) {
  auto monitor = Monitor(kMonitorKindWmi);
  monitor->SetQueryText("SELECT Name, State FROM Win32_Service");
  std::vector<std::pair<std::int32_t, std::string>> failing;
  for (int i = 0; i < 40; ++i) {
    failing.push_back({i, "[Name]|S&rvice " + std::to_string(i) + " \xC3\xA9t\xC3\xA9 <stopped> & more"});
  }
  auto m = Build(QueryFailure(40, failing), monitor.get());
  ASSERT_EQ(m->Lines.size(), 2u);
  const std::string errors = EventMessage::LineHtml(m->Lines[1]);
  EXPECT_LE(errors.size(), kEventLineLimit);
  const std::string lastItem = errors.substr(errors.rfind("<li>"));
  int listed = CountOf(errors, "&gt; &amp; more'</li><br />");
  ASSERT_EQ(lastItem, "<li>and " + std::to_string(40 - listed) + " more</li><br />") << errors;
  EXPECT_GT(listed, 5);
  EXPECT_EQ(CountOf(errors, "<li>"), listed + 1);
  EXPECT_EQ(MailProblems(*m), std::vector<std::string>{});

  auto ports = Monitor(kMonitorKindPort);
  EventObject event(7, 12, false, kMonitorKindPort);
  std::vector<std::int32_t> data;
  for (int port = 1; port <= 300; ++port) data.push_back(port | (2 << 16));  // each scan aborted
  event.SetData(data);
  auto p = Build(event, ports.get());
  const std::string failed = EventMessage::LineHtml(p->Lines[1]);
  listed = CountOf(failed, " (Scan aborted)</li><br />");
  EXPECT_GT(listed, 10);
  EXPECT_TRUE(failed.ends_with("<li>and " + std::to_string(300 - listed) + " more</li><br />")) << failed;
  EXPECT_EQ(MailProblems(*p), std::vector<std::string>{});

  // A list that fits is listed whole, without a count.
  auto few = Build(QueryFailure(3, {failing[0], failing[1]}), monitor.get());
  EXPECT_EQ(CountOf(few->Lines[1], "<li>"), 2);
  EXPECT_EQ(few->Lines[1].find("more</li>"), std::string::npos);
}

TEST(EventTexts, QueryMonitorWithMonitor) {
  auto monitor = Monitor(kMonitorKindWmi);
  monitor->SetQueryText("SELECT Load FROM Cpu");
  monitor->Image().query.valueKind = kValueKindNumber;
  monitor->Image().query.comparison = 3;
  monitor->Image().query.expectedNumber = 90;
  auto m = Build(QueryFailure(10, {{3, "[cpu]|97"}, {5, "bare"}}), monitor.get());
  ASSERT_EQ(m->Lines.size(), 2u);
  EXPECT_EQ(m->Lines[0], "S_The query returned 2 failures: 'cpu' returned '97', bare<br />");
  EXPECT_EQ(m->Lines[1],
            "D_<u>Query</u>: SELECT Load FROM Cpu<br /><u>Test</u>: [Value] Above '90'<br /><br />Errors:<br />"
            "<li> 'cpu' returned: '97'</li><br /><li> -> 'bare'</li><br />");

  // One failure: the headline says what was returned, or the runner's error.
  auto one = Build(QueryFailure(10, {{0, "x"}}), monitor.get());
  EXPECT_EQ(one->Lines[0], "S_The query returned with a failure: x<br />");
  auto value = Build(QueryFailure(1, {{0, "[.1.3.6.1.2.1.1.6.0]|<rack> 7"}}), monitor.get());
  EXPECT_EQ(value->Lines[0], "S_The query returned with a failure: '.1.3.6.1.2.1.1.6.0' returned '&lt;rack&gt; 7'<br />");
  auto error = Build(QueryFailure(1, {{0, "Error: No such object (.1.3.6.1.2.1.1.99.0)"}}), nullptr);
  EXPECT_EQ(error->Lines[0], "S_The query returned with a failure: Error: No such object (.1.3.6.1.2.1.1.99.0)<br />");

  auto none = Build(QueryFailure(0, {}), monitor.get());
  EXPECT_NE(none->Lines[1].find("<li>Error: The query did not return any data</li><br />"), std::string::npos);

  monitor->Image().query.valueKind = kValueKindBoolean;
  monitor->Image().query.expectedBool = 1;
  EXPECT_NE(Build(QueryFailure(2, {{0, "x"}}), monitor.get())->Lines[1].find("'True'"), std::string::npos);
  auto snmp = Monitor(kMonitorKindSnmp);
  snmp->SetLocation("1.3.6.1.2.1.1.3.0");
  snmp->Image().query.valueKind = kValueKindString;
  snmp->SetExpectedText("up");
  EventObject snmpEvent = QueryFailure(1, {{0, "down"}});
  snmpEvent.SetKind(kMonitorKindSnmp);
  EXPECT_NE(Build(snmpEvent, snmp.get())->Lines[1].find("<u>Query</u>: 1.3.6.1.2.1.1.3.0<br />"), std::string::npos);
}

// A headline of several failures names the first five failing values,
// escaped, and counts the rest.
TEST(EventTexts, QueryHeadlineNamesTheFirstFailuresAndCountsTheRest) {
  const auto failing = [](int count) {
    std::vector<std::pair<int, std::string>> lines;
    for (int i = 1; i <= count; ++i) lines.emplace_back(i, "[.1.3.6.1.4.1.9." + std::to_string(i) + "]|<" + std::to_string(i) + ">");
    return lines;
  };
  const std::string five =
      ": '.1.3.6.1.4.1.9.1' returned '&lt;1&gt;', '.1.3.6.1.4.1.9.2' returned '&lt;2&gt;', '.1.3.6.1.4.1.9.3' "
      "returned '&lt;3&gt;', '.1.3.6.1.4.1.9.4' returned '&lt;4&gt;', '.1.3.6.1.4.1.9.5' returned '&lt;5&gt;'";
  const struct {
    int failures;
    std::string headline;
  } cases[] = {
      {2, "S_The query returned 2 failures: '.1.3.6.1.4.1.9.1' returned '&lt;1&gt;', '.1.3.6.1.4.1.9.2' returned "
          "'&lt;2&gt;'<br />"},
      {5, "S_The query returned 5 failures" + five + "<br />"},
      {6, "S_The query returned 6 failures" + five + " and 1 more<br />"},
      {36, "S_The query returned 36 failures" + five + " and 31 more<br />"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    EXPECT_EQ(Build(QueryFailure(40, failing(c.failures)), nullptr)->Lines[0], c.headline);
  }
  // A count above the lines the text kept counts the lines it lacks too.
  EventObject cut = QueryFailure(40, failing(2));
  cut.SetWord20(9);
  EXPECT_EQ(Build(cut, nullptr)->Lines[0],
            "S_The query returned 9 failures: '.1.3.6.1.4.1.9.1' returned '&lt;1&gt;', '.1.3.6.1.4.1.9.2' returned "
            "'&lt;2&gt;' and 7 more<br />");
}

TEST(EventTexts, QueryMonitorWithoutMonitorAndOtherForms) {
  EventObject failing = QueryFailure(4, {{1, "[a]|1"}, {2, "b"}});
  auto m = Build(failing, nullptr);
  EXPECT_EQ(m->Lines, (std::vector<std::string>{"S_The query returned 2 failures: 'a' returned '1', b<br />",
                                                "D_And detected these errors:<br /> 'a' returned: '1'. ",
                                                "D_And detected these errors:<br /> -> 'b'. "}));
  EXPECT_EQ(Build(QueryFailure(0, {}), nullptr)->Lines,
            std::vector<std::string>{"S_The query did not return any data<br />"});

  EventObject passed(7, 1, false, kMonitorKindSnmp);
  passed.SetFlags(kEventFlagNotification);
  passed.SetData({1, 0, 3});
  auto ok = Build(passed, nullptr);
  EXPECT_EQ(ok->Lines,
            std::vector<std::string>{"S_<font color='green'>Monitor ok - The query returned 3 values that all passed</font>"});
  EXPECT_EQ(ok->ImageIndex, kEventImageCleared);
  passed.SetData({1, 0, 0});
  EXPECT_TRUE(Build(passed, nullptr)->Lines.empty());
  for (const std::vector<std::int32_t>& data :
       {std::vector<std::int32_t>{5}, std::vector<std::int32_t>{1, 0}, std::vector<std::int32_t>{1, 0, -2}}) {
    passed.SetData(data);
    EXPECT_EQ(Build(passed, nullptr)->Lines, std::vector<std::string>{"S_The query did not return data as expected"})
        << data.size();
  }
}

TEST(EventTexts, DiskAndMemory) {
  auto monitor = Monitor(kMonitorKindDiskMemory);
  auto& levels = monitor->Image().diskMemory;
  levels.diskNotifyGb = 20;
  levels.diskEventGb = 10;
  levels.diskRelative = (5u << 16) | 15u;
  levels.memoryNotifyMb = 512;
  levels.memoryEventMb = 256;
  levels.memoryRelative = (3u << 16) | 8u;
  EventObject event(7, 1, false, kMonitorKindDiskMemory);
  event.SetText("C:");
  const std::uint32_t flags = (1u << 1) | (1u << 2) | (1u << 15) | (1u << 16) | (1u << 19) | (1u << 31);
  event.SetData({static_cast<std::int32_t>(flags), 1024, 10240, 200, 4096});
  auto m = Build(event, monitor.get());
  const std::vector<std::string> want = {
      "S_Error: The size of the disk  <b>C:</b>  was not collected.<br />",
      "S_<u>Error</u>: Free hard disk space is below the warning level.<br />",
      "D_Free space on  <b>C:</b> : 1024.0 MB. Installed size: 10240.0 MB",
      "D_<i>Trigger level: 10 GB.</i>",
      "S_<u>Notification</u>: Relative amount of free hard disk space is below the notification level <small>(An "
      "event will not be created)</small>.<br />",
      "D_Free space on  <b>C:</b> : 10 %. Installed size: 10240.0 MB",
      "S_<i>Trigger level: 15 %.</i>",
      "S_Error: Memory size not collected.<br />",
      "S_<u>Notification</u>: Free memory is below the notification level  <small>(An event will not be "
      "created)</small>.<br />",
      "D_Free space: 200 MB. Installed size: 4096 MB",
      "D_Trigger level: 512MB.",
      "S_<u>Error</u>: Free memory is below the warning level.<br />",
      "D_Free space: 5 %. Installed size: 4096 MB",
      "D_Trigger level: 3%.",
  };
  EXPECT_EQ(m->Lines, want);

  event.SetFlags(kEventFlagDeviceError);
  EXPECT_EQ(Build(event, monitor.get())->Lines, std::vector<std::string>{"S_A device error occured<br />"});
}

TEST(EventTexts, UserLoginControl) {
  auto monitor = Monitor(kMonitorKindUserLogin);
  DynamicData user(0);
  user.recordId = 50;
  auto first = std::make_unique<DynamicData>(1);
  first->SetName("ws1");
  first->basic.loggedOnUserId = 50;
  auto second = std::make_unique<DynamicData>(1);
  second->SetName("ws2");
  second->basic.loggedOnUserId = 51;
  auto third = std::make_unique<DynamicData>(1);
  third->SetName("ws3");
  third->basic.loggedOnUserId = 50;
  second->SetNext(std::move(third));
  first->SetNext(std::move(second));

  EventObject event(7, 50, false, kMonitorKindUserLogin);
  event.SetData({1, 2});
  auto m = Build(event, monitor.get(), "anna", nullptr, {&user, nullptr}, first.get());
  EXPECT_EQ(m->Lines, (std::vector<std::string>{
                          "S_<i>anna</i> is currently logged into 2 devices, which exceeds the number of 1 allowed "
                          "simultaneously logins. ",
                          "D_<i>ws1</i><br /><i>ws3</i><br />"}));
  EXPECT_TRUE(m->UserEvent);

  EventObject online(7, 50, false, kMonitorKindUserLogin);
  EXPECT_EQ(Build(online, monitor.get(), "anna")->Lines, std::vector<std::string>{"S_<i>anna</i> is online. "});
  online.SetFlags(kEventFlagLocalUser);
  EXPECT_EQ(Build(online, monitor.get(), "anna")->Lines,
            std::vector<std::string>{"S_The local user <i>anna</i> is online. "});
}

TEST(EventTexts, Notifications) {
  DynamicData device(1);
  device.SetName("srv1");
  device.recordId = 9;
  const std::string type = device.TypeName();

  EventObject offline(0, 9, false, kEventKindNotification);
  offline.SetFlags(offline.Flags() | kEventFlagNew | kEventFlagOffline);
  auto m = Build(offline, nullptr, "ignored", nullptr, {&device, nullptr});
  EXPECT_EQ(m->Lines, std::vector<std::string>{"S_The " + type + " <b>srv1</b> is offline"});
  EXPECT_EQ(m->ImageIndex, device.ImageIndex(false));

  EventObject fresh(0, 9, false, kEventKindNotification);
  fresh.SetFlags(fresh.Flags() | kEventFlagNew);
  fresh.SetText("found by ping");
  EXPECT_EQ(Build(fresh, nullptr, "", nullptr, {&device, nullptr})->Lines,
            std::vector<std::string>{"S_New " + type + ": <b>srv1</b><br />(found by ping)"});

  EventObject gone(0, 9, false, kEventKindNotification);
  EXPECT_TRUE(Build(gone, nullptr, "srv1")->Lines.empty());  // the node no longer exists

  DomainWorkGroup domain("corp", 3, nullptr);
  EventObject domainEvent(0, 3, true, kEventKindNotification);
  auto d = Build(domainEvent, nullptr, "", nullptr, {nullptr, &domain});
  EXPECT_EQ(d->Lines, std::vector<std::string>{"S_The " + domain.KindText() + " <b>" + domain.FullName() +
                                               "</b> is online"});

  EventObject file(0, 0, false, kEventKindNotification);
  file.SetFlags(file.Flags() | kEventFlagFileSize);
  file.SetData({1, 20480});
  EXPECT_EQ(Build(file, nullptr, "")->Lines, std::vector<std::string>{"S_The Log file is large (20 MB)"});

  DynamicData user(0);
  user.SetName("bob");
  user.recordId = 70;
  device.taskUserId = 70;
  device.taskDeadline = TimeTag::FromRaw(TimeTag::Pack(DateTime(46001.5)));
  EventObject deadline(0, 9, false, kEventKindNotification);
  deadline.SetFlags(deadline.Flags() | kEventFlagTaskDeadline);
  auto t = Build(deadline, nullptr, "", nullptr, {&device, nullptr}, nullptr, &user);
  EXPECT_EQ(t->Lines, (std::vector<std::string>{"S_Task deadline!<br />",
                                                "D_Deadline: <i>2025-12-10, 12:00</i><br /><br />The task is "
                                                "assigned to <b>bob</b>"}));
  EXPECT_EQ(t->ImageIndex, kEventImageEvent);
  user.flags |= kDdDeleted;  // still in the user chain: still named
  EXPECT_EQ(Build(deadline, nullptr, "", nullptr, {&device, nullptr}, nullptr, &user)->Lines, t->Lines);

  EventObject logins(0, 9, false, kEventKindNotification);
  logins.SetData({0, 3});
  EXPECT_EQ(Build(logins, nullptr, "", nullptr, {&device, nullptr})->Lines,
            std::vector<std::string>{"S_Warning: The user <i>srv1</i> is online on 3 devices."});
}

TEST(EventTexts, ClearingNotice) {
  auto monitor = Monitor(kMonitorKindDiskMemory);
  EventObject event(7, 1, false, kMonitorKindDiskMemory);
  event.SetText("D:");
  event.SetFlags(kEventFlagClearingPass | kEventFlagClearNotice);
  ResponseObject response;
  response.SetName("Mail");
  auto m = Build(event, monitor.get(), "pc1", &response);
  EXPECT_EQ(m->Lines, std::vector<std::string>{
                          "S_<font color='green'>Event cleared</font><br />Monitor: <i>Watch</i><br /><small>(D:)</small>"
                          "<br /><small>Notice: Response(s) not triggered</small><br />"});
  EXPECT_EQ(m->ImageIndex, kEventImageCleared);
  EXPECT_EQ(m->ResponseName, "");  // returned before the response fields
}

TEST(EventTexts, TimeoutAndOffline) {
  auto monitor = Monitor(kMonitorKindPort);
  EventObject event(7, 1, false, kMonitorKindPort);
  event.SetFlags(kEventFlagTimeout);
  event.SetData({80});
  auto m = Build(event, monitor.get());
  EXPECT_EQ(m->Lines, std::vector<std::string>{"S_The monitor did not complete before timeout"});
  EXPECT_EQ(m->ImageIndex, kEventImageTimeoutOffline);

  ResponseObject response;
  response.Image().kind = kResponseKindMail;
  response.Image().id = 4;
  response.SetName("Mail admins");
  response.SetTargets("a@b");
  auto r = Build(event, monitor.get(), "pc1", &response);
  EXPECT_EQ(r->Lines.size(), 3u);  // the lead, then the port texts
  EXPECT_EQ(r->ImageIndex, kEventImageTimeoutOffline);
  EXPECT_EQ(r->ResponseName, "Mail admins");
  EXPECT_EQ(r->ResponseKind, "Email");
  EXPECT_EQ(r->ResponseId, "4");
  EXPECT_EQ(r->ResponseAction, response.ActionDescription());

  event.SetFlags(kEventFlagOffline);
  auto o = Build(event, monitor.get(), "pc1", &response);
  EXPECT_EQ(o->Lines, std::vector<std::string>{"S_The target is offline"});  // no kind text when offline
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Names, queries and event texts from outside enter the lines as text: the
// HTML carries them escaped, the plain renderings read them as they were.
TEST(EventTexts, HostileNamesEnterAsText) {
  const std::string hostile = "<script>alert(1)</script>";
  auto monitor = Monitor(kMonitorKindWmi, 7, "a&b");
  monitor->SetQueryText("SELECT * FROM x WHERE n='<b>'");
  monitor->Image().query.valueKind = kValueKindString;
  monitor->SetExpectedText("\"x' <y>");
  auto m = Build(QueryFailure(1, {{0, "[<i>]|<u>"}}), monitor.get(), hostile);
  for (const std::string& line : m->Lines) {
    EXPECT_EQ(line.find("<script"), std::string::npos) << line;
    EXPECT_EQ(line.find("'<b>'"), std::string::npos) << line;
    EXPECT_EQ(line.find("<y>"), std::string::npos) << line;
  }
  EXPECT_NE(m->Lines[1].find("n=&#39;&lt;b&gt;&#39;"), std::string::npos);
  EXPECT_NE(m->Lines[1].find("'&lt;i&gt;' returned: '&lt;u&gt;'"), std::string::npos);
  EXPECT_NE(m->PlainText().find("'<i>' returned: '<u>'"), std::string::npos);
  std::vector<std::string> html;
  m->AppendHtml(html);
  std::string page;
  for (const std::string& line : html) page += line;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("Message from &lt;script&gt;alert(1)&lt;/script&gt;:"), std::string::npos);
  EXPECT_NE(page.find("<b>a&amp;b</b>"), std::string::npos);
  EXPECT_NE(m->MonitorDescription.find("&quot;x&#39; &lt;y&gt;"), std::string::npos);
  EXPECT_NE(m->CsvLine().find("\"x' <y>"), std::string::npos);
  EXPECT_EQ(m->Headline(), hostile + ": a&b");

  DynamicData device(1);
  device.SetName("<img src=x>");
  device.recordId = 9;
  EventObject fresh(0, 9, false, kEventKindNotification);
  fresh.SetFlags(fresh.Flags() | kEventFlagNew);
  fresh.SetText("a&b");
  const auto n = Build(fresh, nullptr, "", nullptr, {&device, nullptr});
  EXPECT_EQ(n->Lines, std::vector<std::string>{"S_New " + device.TypeName() +
                                               ": <b>&lt;img src=x&gt;</b><br />(a&amp;b)"});
  EXPECT_EQ(n->SubjectText(), "New " + device.TypeName() + ": \"<img src=x>\"\r\n(a&b).");
}

}  // namespace
}  // namespace qv
