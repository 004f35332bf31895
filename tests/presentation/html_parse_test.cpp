// Every page the HTML writer makes is read back by libxml2's HTML parser and
// by the strict page check: the pages parse without errors, hold only the
// writer's elements, and names from outside arrive as text, never as markup.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/base/text_tools.h"
#include "common/presentation/event_texts.h"
#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/presentation/monitor_list_pages.h"
#include "common/presentation/rich_text_page.h"
#include "common/presentation/summary_pages.h"
#include "common/records/domain_work_group.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tests/support/file_contents.h"
#include "tests/support/html_check.h"
#include "tests/support/model_nodes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

const std::vector<std::string> kHostile = {"<script>alert(1)</script>", "a&b", "\"x' <y>",
                                           std::string("ctl\x01") + "byte", std::string("bad\xFF") + "byte"};
// How each hostile name reads as text in the parsed page.
const std::vector<std::string> kHostileRead = {"<script>alert(1)</script>", "a&b", "\"x' <y>", "ctlbyte",
                                               "bad\xEF\xBF\xBD" "byte"};

struct ParsedPage {
  std::vector<std::string> errors;
  std::set<std::string> elements;
  std::string text;
};

void CollectError(void* context, xmlErrorPtr error) {
  auto* errors = static_cast<std::vector<std::string>*>(context);
  std::string message = error->message != nullptr ? error->message : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  errors->push_back(message);
}

void Walk(xmlNodePtr node, ParsedPage& page) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) page.elements.insert(reinterpret_cast<const char*>(node->name));
    if (node->type == XML_TEXT_NODE && node->content != nullptr) {
      page.text += reinterpret_cast<const char*>(node->content);
    }
    Walk(node->children, page);
  }
}

ParsedPage Parse(const std::string& bytes) {
  ParsedPage page;
  xmlSetStructuredErrorFunc(&page.errors, CollectError);
  htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "page.html", nullptr, HTML_PARSE_NONET);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc == nullptr) {
    page.errors.push_back("no document");
    return page;
  }
  Walk(xmlDocGetRootElement(doc), page);
  xmlFreeDoc(doc);
  return page;
}

const std::set<std::string> kWriterElements = {"html", "head", "title", "meta", "style", "body", "p", "table",
                                               "tr", "th", "td", "div", "span", "br", "small", "b", "i", "u",
                                               "font", "li", "fieldset", "legend"};

// libxml2 reads the page without an error, and the strict check finds
// nothing either.
void ExpectCleanPage(const std::string& bytes) {
  const ParsedPage page = Parse(bytes);
  for (const std::string& error : page.errors) ADD_FAILURE() << "parse error: " << error;
  for (const std::string& element : page.elements) {
    EXPECT_TRUE(kWriterElements.count(element) == 1) << "unexpected element " << element;
  }
  const test::HtmlCheck check = test::CheckHtml(bytes);
  EXPECT_TRUE(check.problems.empty()) << test::ProblemText(check);
}

class HtmlParse : public ::testing::Test {
 protected:
  std::string Path() const { return (folder_.Path() / "page.html").string(); }
  test::TempFolder folder_;
};

TEST_F(HtmlParse, AReportWithEveryTableCodeSplitAndRatio) {
  std::vector<std::unique_ptr<DynamicData>> devices;
  for (std::uint32_t i = 0; i < 12; ++i) {
    auto d = test::MakeNode(static_cast<std::uint8_t>(i % 3 == 0 ? 3 : 1), i + 1,
                            kHostile[i % kHostile.size()].c_str(), 1);
    d->plus.identity.ipv4 = 0x0A000001u + i;
    d->plus.identity.ipv6[0] = 0x20010DB8u;
    d->plus.identity.ipv6Word3 = i + 1;
    d->plus.identity.memoryMb = 1024u * (i + 1);
    d->plus.identity.osVersion = 0x6010;
    d->basic.pingResult = static_cast<std::uint16_t>(10 + i);
    d->basic.SetCpuLoad(static_cast<int>(10 + i));
    d->secondsOnline = 100 + i;
    d->secondsOffline = 10;
    d->trackingCount = i;
    d->firstSeen = TimeTag::FromRaw(TimeTag::Pack(DateTime(46000.5)));
    d->plus.diskTotalGb = static_cast<std::uint16_t>(100 + i);
    d->diskInUseGb = static_cast<std::uint16_t>(50 + i);
    d->plus.diskCount = 2;
    d->devicesInUse = static_cast<std::uint16_t>(i);
    d->basic.watchCode = static_cast<std::uint16_t>(i);
    d->basic.devicesUsed = static_cast<std::uint16_t>(i);
    devices.push_back(std::move(d));
  }
  // The distinct values a report lists come from outside too.
  HTMLEngine writer;
  ASSERT_EQ(writer.Open(Path(), TextTools::EscapeHtml("Domain <report>"), true, ""), 1);
  for (int code : {2, 4, 6, 7, 8, 10, 13, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 32, 41, 45, 46}) {
    ReportingUnit unit(nullptr, nullptr, "");
    unit.SplitServers = true;
    unit.ShowRatio = true;
    for (const auto& d : devices) unit.AddRecord(*d, code);
    for (const std::string& name : kHostile) unit.Values.Add(name);
    writer.WriteLine(writer.DivText("Column " + std::to_string(code), "", "", ""), false);
    for (const auto& item : unit.Values.Items()) writer.WriteLine(TextTools::EscapeHtml(item.text), true);
    unit.WriteHTML(writer, code, true);
  }
  ReportingUnit none(nullptr, nullptr, "");
  none.WriteHTML(writer, 6, false);
  writer.WriteLine(writer.FooterText(), false);
  ASSERT_EQ(writer.Close(false), 1);
  const std::string bytes = test::ReadFile(Path());
  ExpectCleanPage(bytes);
  const ParsedPage page = Parse(bytes);
  for (const std::string& name : kHostileRead) EXPECT_NE(page.text.find(name), std::string::npos) << name;
  EXPECT_EQ(bytes.find("<script>"), std::string::npos);
  EXPECT_EQ(bytes.find("<y>"), std::string::npos);
  EXPECT_EQ(bytes.find('\x01'), std::string::npos);
  EXPECT_EQ(bytes.find('\xFF'), std::string::npos);
  EXPECT_NE(page.text.find("Ratio: Combined"), std::string::npos);
}

TEST_F(HtmlParse, EventHtmlAndDescriptionsCarryHostileNamesAsText) {
  HTMLEngine writer;
  ASSERT_EQ(writer.Open(Path(), "Events", true, ""), 1);
  std::string plain;
  for (const std::string& name : kHostile) {
    MonitorObject monitor;
    monitor.Image().kind = kMonitorKindWmi;
    monitor.Image().id = 7;
    monitor.SetName(name);
    monitor.SetQueryText("SELECT * FROM T WHERE N='" + name + "'");
    monitor.SetLocation(name);
    monitor.Image().query.valueKind = kValueKindString;
    monitor.SetExpectedText(name);
    ResponseObject mail;
    mail.Image().kind = kResponseKindMail;
    mail.Image().options |= kResponseOwnMailServer;
    mail.SetTargets(name);
    mail.SetMailServerName(name);
    ResponseObject process;
    process.Image().kind = kResponseKindProcess;
    process.SetProcess(name, name, name);

    EventObject event(7, 0, false, kMonitorKindWmi);
    event.SetText(name);
    const auto message = BuildEventMessage(name, &monitor, event, &mail, {}, nullptr, nullptr,
                                           TimeTag::FromRaw(TimeTag::Pack(DateTime(46000.5))));
    std::vector<std::string> html;
    message->AppendHtml(html);
    for (const std::string& line : html) writer.WriteLine(line, false);
    writer.WriteLine(monitor.Description(), true);
    writer.WriteLine(mail.ActionDescription(), true);
    writer.WriteLine(process.ActionDescription(), true);
    plain += message->PlainText() + monitor.DescriptionPlain();
  }
  writer.WriteLine(writer.FooterText(), false);
  ASSERT_EQ(writer.Close(false), 1);
  const std::string bytes = test::ReadFile(Path());
  ExpectCleanPage(bytes);
  const ParsedPage page = Parse(bytes);
  for (const std::string& name : kHostileRead) EXPECT_NE(page.text.find(name), std::string::npos) << name;
  EXPECT_EQ(bytes.find("<script>"), std::string::npos);
  EXPECT_EQ(bytes.find("<y>"), std::string::npos);
  EXPECT_EQ(bytes.find('\x01'), std::string::npos);
  // The plain renderings read the names as they were.
  EXPECT_NE(plain.find("<script>alert(1)</script>"), std::string::npos);
  EXPECT_NE(plain.find("\"x' <y>"), std::string::npos);
}

TEST_F(HtmlParse, SummaryPagesCarryHostileNamesAsText) {
  // Every name the pages show comes from outside: monitors, responses,
  // devices, users, domains and event texts.
  EngineData model;
  model.AppendDomain(std::make_unique<DomainWorkGroup>(kHostile[1].c_str(), 3, nullptr));
  std::vector<std::int32_t> targets = {0};
  for (std::size_t i = 0; i < kHostile.size(); ++i) {
    const std::string& name = kHostile[i];
    const auto id = static_cast<std::int16_t>(10 + i);
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = id;
    monitor->Image().kind = kMonitorKindWmi;
    monitor->SetName(name);
    monitor->SetQueryText("SELECT * FROM T WHERE N='" + name + "'");
    monitor->SetLocation(name);
    model.InsertMonitorAtHead(std::move(monitor));
    auto response = std::make_unique<ResponseObject>();
    response->Image().id = static_cast<std::int16_t>(id + 20);
    response->Image().kind = kResponseKindMail;
    response->Image().options |= kResponseOwnMailServer;
    response->SetName(name);
    response->SetTargets(name);
    response->SetMailServerName(name);
    model.InsertResponseAtHead(std::move(response));
    auto node = test::MakeNode(static_cast<std::uint8_t>(i % 2), static_cast<std::uint32_t>(100 + i), name.c_str(), 3);
    node->monitorIds[0] = id;
    node->responseIds[0] = static_cast<std::int16_t>(id + 20);
    node->basic.openEvents = 1;
    model.AppendNode(std::move(node));
    targets.push_back(static_cast<std::int32_t>(100 + i));
    auto event = std::make_unique<EventObject>(id, static_cast<std::uint32_t>(100 + i), false, kMonitorKindWmi);
    event->SetText(name);
    model.Events().push_back(std::move(event));
  }
  targets.push_back(static_cast<std::int32_t>(0x80000003u));
  targets[0] = static_cast<std::int32_t>(targets.size() - 1);

  HTMLEngine writer;
  ASSERT_EQ(writer.Open(Path(), TextTools::EscapeHtml(kHostile[0]), true, ""), 1);
  for (std::size_t i = 0; i < kHostile.size(); ++i) {
    const auto id = static_cast<std::int16_t>(10 + i);
    RichTextPage page;
    WriteMonitorSummary(model.FindMonitor(id, false, false, true), page, &model);
    WriteResponseSummary(model.FindResponse(static_cast<std::int16_t>(id + 20), true), page, true, &model);
    WriteRichTextPage(writer, page);

    TreeRowRecord nodeRow;
    nodeRow.flags = 32;
    nodeRow.record = model.FindNodeByName(nullptr, kHostile[i], kAnyDomainId, true);
    ASSERT_NE(nodeRow.record, nullptr);
    ASSERT_EQ(WriteMonitorListPage(nodeRow, page, model), 1);
    WriteRichTextPage(writer, page);

    TreeRowRecord eventRow;
    eventRow.flags = 128;
    eventRow.record = model.Events()[i].get();
    WriteMonitorListPage(eventRow, page, model);
    WriteRichTextPage(writer, page);
  }
  RichTextPage page;
  WriteAssignedTargets(page, "Targets of " + kHostile[2], &targets, model);
  WriteRichTextPage(writer, page);
  writer.WriteLine(writer.FooterText(), false);
  ASSERT_EQ(writer.Close(false), 1);

  const std::string bytes = test::ReadFile(Path());
  ExpectCleanPage(bytes);
  const ParsedPage parsed = Parse(bytes);
  for (const std::string& name : kHostileRead) EXPECT_NE(parsed.text.find(name), std::string::npos) << name;
  EXPECT_EQ(bytes.find("<script>"), std::string::npos);
  EXPECT_EQ(bytes.find("<y>"), std::string::npos);
  EXPECT_EQ(bytes.find('\x01'), std::string::npos);
  EXPECT_EQ(bytes.find('\xFF'), std::string::npos);
}

}  // namespace
}  // namespace qv
