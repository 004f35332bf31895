#include "common/presentation/query_evaluation.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/presentation/event_texts.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/response_object.h"

namespace qv {
namespace {

std::unique_ptr<MonitorObject> QueryMonitor(std::uint16_t valueKind, std::uint16_t comparison) {
  auto m = std::make_unique<MonitorObject>();
  m->Image().id = 9;
  m->Image().kind = kMonitorKindWmi;
  m->Image().severity = 3;
  m->Image().query.valueKind = valueKind;
  m->Image().query.comparison = comparison;
  return m;
}

TEST(EvaluateQueryResult, NumberAboveReference) {
  auto owned = QueryMonitor(kValueKindNumber, 3);
    MonitorObject& m = *owned;
  m.Image().query.expectedNumber = 10;
  const std::vector<std::string> lines = {"[a]|5", "[b]|12"};
  auto event = EvaluateQueryResult(&m, &lines, 44);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->Data(), (std::vector<std::int32_t>{0, -1, 2, 1, 1}));
  EXPECT_EQ(event->Text(), "{[b]|12}");
  EXPECT_EQ(event->Word20(), 1u);
  EXPECT_EQ(event->MonitorId(), 9u);
  EXPECT_EQ(event->Source(), 44u);
  EXPECT_EQ(event->Kind(), kMonitorKindWmi);
  EXPECT_EQ(event->Flags(), 0u);
}

TEST(EvaluateQueryResult, EmptyValuesAlwaysFail) {
  for (std::uint16_t comparison = 1; comparison <= 6; ++comparison) {
    auto owned = QueryMonitor(kValueKindString, comparison);
    MonitorObject& m = *owned;
    const std::vector<std::string> lines = {"[x]|", ""};
    auto event = EvaluateQueryResult(&m, &lines, 1);
    ASSERT_TRUE(event) << comparison;
    EXPECT_EQ(event->Data(), (std::vector<std::int32_t>{0, -1, 2, 0, -1, 1, -1})) << comparison;
  }
}

TEST(EvaluateQueryResult, BooleanEqualToTrue) {
  auto owned = QueryMonitor(kValueKindBoolean, 1);
    MonitorObject& m = *owned;
  m.Image().query.expectedBool = 1;
  for (const char* value : {"ok", "TRUE", "1", "True"}) {
    const std::vector<std::string> lines = {value, "yes"};
    auto event = EvaluateQueryResult(&m, &lines, 1);
    ASSERT_TRUE(event) << value;
    EXPECT_EQ(event->Data(), (std::vector<std::int32_t>{0, -1, 2, 0, 1})) << value;  // "yes" passes
  }
}

TEST(EvaluateQueryResult, PassingLinesAndNoLines) {
  auto owned = QueryMonitor(kValueKindString, 2);
    MonitorObject& m = *owned;
  m.SetExpectedText("up");
  std::vector<std::string> lines = {"up"};
  EXPECT_EQ(EvaluateQueryResult(&m, &lines, 1), nullptr);
  lines.push_back("[s]|up");
  auto passed = EvaluateQueryResult(&m, &lines, 1);
  ASSERT_TRUE(passed);
  EXPECT_EQ(passed->Data(), (std::vector<std::int32_t>{1, 0, 2}));
  EXPECT_EQ(passed->Flags(), kEventFlagNotification | kEventFlagNotificationKind);
  EXPECT_TRUE(passed->IsInfoNotification());
  lines.clear();
  auto none = EvaluateQueryResult(&m, &lines, 1);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Data(), (std::vector<std::int32_t>{0, -1, 0}));
  EXPECT_EQ(EvaluateQueryResult(nullptr, &lines, 1), nullptr);
  EXPECT_EQ(EvaluateQueryResult(&m, nullptr, 1), nullptr);
}

TEST(EvaluateQueryResult, NumbersAndStrings) {
  struct Case {
    std::uint16_t valueKind;
    std::uint16_t comparison;
    const char* value;
    bool fails;
  };
  const Case cases[] = {
      {kValueKindNumber, 5, "  9.5 apples", true},  // leading blanks, trailing text
      {kValueKindNumber, 1, "abc", false},          // no number reads as 0, not 10
      {kValueKindNumber, 4, "10", true},
      {kValueKindNumber, 6, "10.01", false},
      {kValueKindString, 3, "b", true},              // "b" > "a"
      {kValueKindString, 5, "\xC3\xA9", false},      // bytes compare unsigned: above "a"
      {kValueKindDate, 3, "10.5", true},
      {kValueKindNumber, 9, "10", false},             // a comparison the editor never offers
  };
  for (const Case& c : cases) {
    auto owned = QueryMonitor(c.valueKind, c.comparison);
    MonitorObject& m = *owned;
    m.Image().query.expectedNumber = 10;
    m.SetExpectedText("a");
    const std::vector<std::string> lines = {std::string("[v]|") + c.value, "[w]|zzz-not-failing"};
    auto event = EvaluateQueryResult(&m, &lines, 1);
    ASSERT_TRUE(event);
    const bool failed = event->Data().size() > 3 && event->Data()[3] == 0;
    EXPECT_EQ(failed, c.fails) << c.value << " kind " << c.valueKind << " cmp " << c.comparison;
  }
}

struct TriggerFixture : ::testing::Test {
  MonitorObject monitor;
  ResponseObject response;
  EventObject event{9, 100, false, kMonitorKindWmi};
  DateTime now{46000.5};
  TriggerFixture() {
    monitor.Image().id = 9;
    monitor.Image().kind = kMonitorKindWmi;
    monitor.Image().severity = 3;
    response.Image().id = 4;
    response.Image().kind = kResponseKindLog;
    response.Image().severity = 3;
    response.Image().occurrence = 2;
    response.Image().duration = 10;
    event.SetTime(TimeTag::FromRaw(TimeTag::Pack(DateTime(46000.5 - 10.0 / 1440))));
  }
  int Run(const Pairings* pairings = nullptr, std::int16_t domain = 5) {
    return EvaluateResponseTrigger(&response, &monitor, domain, pairings, now, &event);
  }
};

TEST_F(TriggerFixture, SeverityOccurrenceAndDuration) {
  response.Image().options = kResponseTriggerSeverity;
  EXPECT_EQ(Run(), 1);
  monitor.Image().severity = 2;
  EXPECT_EQ(Run(), 0);
  monitor.Image().severity = 3;

  response.Image().options = kResponseTriggerSeverity | kResponseTriggerOccurrence | kResponseTriggerDuration;
  event.SetOccurrences(1);
  EXPECT_EQ(Run(), 2);  // severity and exactly 10 whole minutes
  event.SetOccurrences(2);
  EXPECT_EQ(Run(), 3);
  now = DateTime(46000.5 - 1.0 / 1440);
  EXPECT_EQ(Run(), 2);  // 9 minutes

  response.Image().options = kResponseTriggerSeverity | kResponseTriggerOccurrence | kResponseAllConditions;
  event.SetOccurrences(1);
  EXPECT_EQ(Run(), 0);  // only severity holds
  event.SetOccurrences(2);
  EXPECT_EQ(Run(), 2);

  response.Image().options = kResponseTriggerEventFlag;
  EXPECT_EQ(Run(), 0);
  event.SetFlags(kEventFlagTimeout);
  EXPECT_EQ(Run(), 1);
}

TEST_F(TriggerFixture, RefusalsAndClearingPass) {
  response.Image().options = kResponseTriggerSeverity;
  EXPECT_EQ(EvaluateResponseTrigger(nullptr, &monitor, 0, nullptr, now, &event), 0);
  EXPECT_EQ(EvaluateResponseTrigger(&response, nullptr, 0, nullptr, now, &event), 0);
  EXPECT_EQ(EvaluateResponseTrigger(&response, &monitor, 0, nullptr, now, nullptr), 0);
  for (std::uint32_t bit : {kResponsePaused, kResponseTemplate, kResponseDeleted, kResponseIgnoreDeviceEvents}) {
    response.Image().options = kResponseTriggerSeverity | bit;
    EXPECT_EQ(Run(), 0) << bit;
  }
  response.Image().options = kResponseTriggerSeverity | kResponseIgnoreUserEvents;
  EXPECT_EQ(Run(), 1);  // a device event
  response.Image().options = kResponseTriggerSeverity;
  event.SetFlags(kEventFlagIgnored);
  EXPECT_EQ(Run(), 0);
  event.SetFlags(0);
  response.Image().kind = kResponseKindProcess;
  monitor.Image().options = kMonitorNoProcessResponses;
  EXPECT_EQ(Run(), 0);
  monitor.Image().options = 0;

  event.SetFlags(kEventFlagClearingPass);
  for (std::uint8_t kind : {kResponseKindLog, kResponseKindProcess, kResponseKindShutdown}) {
    response.Image().kind = kind;
    EXPECT_EQ(Run(), 0) << int(kind);
  }
  response.Image().kind = kResponseKindMail;
  EXPECT_EQ(Run(), 1);
  monitor.Image().options = kMonitorNoMailResponses;
  EXPECT_EQ(Run(), 0);
}

TEST_F(TriggerFixture, ApprovedPairingsOnly) {
  response.Image().options = kResponseTriggerSeverity | kResponseApprovedPairsOnly;
  Pairings pairings(kPairingsKindPairs);
  EXPECT_EQ(Run(&pairings), 0);
  Pairings::Add(&pairings, 5, true, 4, 9);  // stored for the node's domain only
  EXPECT_EQ(Run(&pairings, 5), 1);
  EXPECT_EQ(Run(&pairings, 6), 0);
  Pairings other(kPairingsKindPairs);
  Pairings::Add(&other, 0, false, 4, 9);  // for every target
  EXPECT_EQ(Run(&other, 6), 1);
  Pairings node(kPairingsKindPairs);
  Pairings::Add(&node, 100, false, 4, 9);
  EXPECT_EQ(Run(&node, 6), 1);
}

TEST(ApplyMonitorResponseSelection, RewritesListsAndKeepsChosenPairs) {
  Pairings pairings(kPairingsKindPairs);
  Pairings::Add(&pairings, 30, false, 1, 10);
  Pairings::Add(&pairings, 30, false, 2, 11);
  Pairings::Add(&pairings, 31, false, 2, 11);
  const std::vector<MonitorResponseItem> monitors = {{10, false}, {12, true}, {13, false}};
  const std::vector<MonitorResponseItem> responses = {{1, false}, {3, true}};
  const std::uint16_t pairList[] = {3, 10, 1, 11, 2, 12, 3};
  std::int16_t responseIds[32];
  std::int16_t monitorIds[64];
  std::memset(responseIds, 0x55, sizeof(responseIds));
  std::memset(monitorIds, 0x55, sizeof(monitorIds));
  EXPECT_EQ(ApplyMonitorResponseSelection(false, 30, &pairings, responses, monitors, pairList, responseIds, monitorIds),
            2 + 2);  // two removed, (10,1) and (12,3) re-added; (11,2) no longer chosen
  EXPECT_EQ(monitorIds[0], 10);
  EXPECT_EQ(monitorIds[1], 13);
  EXPECT_EQ(monitorIds[2], 0);
  EXPECT_EQ(monitorIds[63], 0);
  EXPECT_EQ(responseIds[0], 1);
  EXPECT_EQ(responseIds[1], 0);
  EXPECT_TRUE(Pairings::Contains(&pairings, 30, false, 1, 10));
  EXPECT_TRUE(Pairings::Contains(&pairings, 30, false, 3, 12));
  EXPECT_FALSE(Pairings::Contains(&pairings, 30, false, 2, 11));
  EXPECT_TRUE(Pairings::Contains(&pairings, 31, false, 2, 11));

  std::int16_t domainResponses[16];
  std::int16_t domainMonitors[16];
  EXPECT_EQ(ApplyMonitorResponseSelection(true, 5, &pairings, responses, monitors, nullptr, domainResponses,
                                          domainMonitors),
            0);
  EXPECT_EQ(domainMonitors[0], 12);  // a domain keeps the items marked as its own
  EXPECT_EQ(domainMonitors[1], 0);
  EXPECT_EQ(domainResponses[0], 3);
}

TEST(IsMonitorResponseAssigned, OwnThenDomain) {
  std::int16_t ownMonitors[64] = {};
  std::int16_t ownResponses[32] = {4};
  std::int16_t domainMonitors[16] = {9};
  std::int16_t domainResponses[16] = {};
  EXPECT_TRUE(IsMonitorResponseAssigned(9, 4, domainResponses, ownResponses, domainMonitors, ownMonitors));
  EXPECT_FALSE(IsMonitorResponseAssigned(9, 5, domainResponses, ownResponses, domainMonitors, ownMonitors));
  EXPECT_FALSE(IsMonitorResponseAssigned(9, 4, domainResponses, ownResponses, nullptr, ownMonitors));
  std::int16_t afterGap[16] = {1, 0, 9};
  EXPECT_FALSE(IsMonitorResponseAssigned(9, 4, nullptr, ownResponses, afterGap, nullptr));  // read to the first 0
}

TEST(EventsRecord, AppendEntryBuildsAndGrowsTheBlock) {
  std::vector<std::uint8_t> record;
  EventObject event(9, 100, false, kMonitorKindWmi);
  event.SetData({1, 2, 3});
  event.SetText("abc");
  event.SetOccurrences(4);
  EXPECT_EQ(AppendEventEntry(event, record), 1);
  ASSERT_EQ(record.size(), 1024u);
  std::uint32_t word;
  std::memcpy(&word, record.data() + 8, 4);
  EXPECT_EQ(word, 1024u);
  std::memcpy(&word, record.data() + 12, 4);
  EXPECT_EQ(word, 16u + 36 + 12 + 3);
  std::memcpy(&word, record.data() + 16, 4);
  EXPECT_EQ(word, 36u + 12 + 3);
  EXPECT_EQ(record[16 + 14], 4);  // the repeat count
  std::memcpy(&word, record.data() + 16 + 28, 4);
  EXPECT_EQ(word, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 16 + 48, 3), "abc");

  EventObject big(9, 100, false, kMonitorKindWmi);
  big.SetText(std::string(1500, 'x'));
  AppendEventEntry(big, record);
  EXPECT_EQ(record.size(), 2048u);  // grown by one 1024-byte step
  std::memcpy(&word, record.data() + 8, 4);
  EXPECT_EQ(word, record.size());
  std::memcpy(&word, record.data() + 12, 4);
  EXPECT_EQ(word, 16u + 51 + 1536);
}

TEST(EventStatisticValue, ByKind) {
  EventObject port(1, 1, false, kMonitorKindPort);
  port.SetData({80, 81});
  EXPECT_EQ(EventStatisticValue(port), 2u);
  EventObject query(1, 1, false, kMonitorKindSnmp);
  EXPECT_EQ(EventStatisticValue(query), (1ull << 33) - 2);
  query.SetFlags(kEventFlagOffline);
  EXPECT_EQ(EventStatisticValue(query), (1ull << 33) - 1);
  query.SetData({0, -1, 3});
  query.SetWord20(2);
  EXPECT_EQ(EventStatisticValue(query), (1ull << 32) + 2);
  EventObject note(0, 0, false, kEventKindNotification);
  note.SetData({1, 300});
  EXPECT_EQ(EventStatisticValue(note), (300ull << 16) | 1u | (0xBFull << 32));
  note.SetData({1});
  EXPECT_EQ(EventStatisticValue(note), 0u);
  EventObject disk(1, 1, false, kMonitorKindDiskMemory);
  EXPECT_EQ(EventStatisticValue(disk), 0u);
}

TEST(RepeatedEvents, IsRepeatOf) {
  EventObject a(3, 7, false, kMonitorKindPort);
  a.SetData({80, 81});
  EventObject b(3, 7, false, kMonitorKindPort);
  b.SetData({80, 81});
  EXPECT_TRUE(IsRepeatOf(a, b));
  b.SetData({80, 82});
  EXPECT_FALSE(IsRepeatOf(a, b));
  b.SetData({80});
  EXPECT_TRUE(IsRepeatOf(a, b));  // value counts differ
  b.SetText("x");
  EXPECT_FALSE(IsRepeatOf(a, b));

  EventObject d1(3, 7, false, kMonitorKindDiskMemory);
  d1.SetData({2, 100, 1000, 50, 500});
  EventObject d2(3, 7, false, kMonitorKindDiskMemory);
  d2.SetData({2, 90, 1000, 40, 500});
  EXPECT_TRUE(IsRepeatOf(d1, d2));  // the free values may differ
  d2.SetData({2, 90, 1001, 40, 500});
  EXPECT_FALSE(IsRepeatOf(d1, d2));

  EventObject n1(0, 7, false, kEventKindNotification);
  EventObject n2(0, 7, false, kEventKindNotification);
  EXPECT_FALSE(IsRepeatOf(n1, n2));
}

TEST(RepeatedEvents, MergeCarriesStateAndCapsAt255) {
  std::vector<std::unique_ptr<EventObject>> earlier;
  earlier.push_back(std::make_unique<EventObject>(3, 7, false, kMonitorKindPort));
  earlier.back()->SetOccurrences(255);
  earlier.back()->SetFlags(kEventFlagIgnored | kEventFlagCarried30);
  earlier.back()->SetTime(TimeTag::FromRaw(12345u << 12));
  earlier.push_back(std::make_unique<EventObject>(3, 8, false, kMonitorKindPort));
  earlier.back()->SetOccurrences(4);

  std::vector<std::unique_ptr<EventObject>> fresh;
  fresh.push_back(std::make_unique<EventObject>(3, 7, false, kMonitorKindPort));
  fresh.push_back(std::make_unique<EventObject>(3, 8, false, kMonitorKindPort));
  fresh.push_back(std::make_unique<EventObject>(3, 9, false, kMonitorKindPort));
  fresh.push_back(std::make_unique<EventObject>(0, 7, false, kEventKindNotification));
  EXPECT_EQ(MergeRepeatedEvents(fresh, earlier), 2);
  EXPECT_EQ(fresh[0]->Occurrences(), 255);
  EXPECT_EQ(fresh[0]->Flags(), kEventFlagIgnored | kEventFlagCarried30 | kEventFlagRepeated);
  EXPECT_EQ(fresh[0]->Time().Raw(), 12345u << 12);
  EXPECT_EQ(fresh[1]->Occurrences(), 5);
  EXPECT_TRUE(earlier[1]->HasFlag(kEventFlagRepeated));
  EXPECT_FALSE(fresh[2]->HasFlag(kEventFlagRepeated));
}

}  // namespace
}  // namespace qv
