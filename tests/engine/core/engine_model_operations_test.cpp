// The engine's own model operations: the due test and its spread, the date
// carry, the event filter, the events-record reader, the open-event count
// and the reminder stamp.
#include "engine/core/engine_model_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "engine/core/date_time_carry.h"

namespace qv {
namespace {

DateTime At(int y, int mo, int d, int h, int mi, int s = 0) { return *DateTime::FromCivil({y, mo, d, h, mi, s, 0}); }

TEST(DateTimeCarryTest, PartsOutOfRangeCarry) {
  struct Case {
    int16_t y, mo, d, h, mi, s;
    DateTime expected;
  };
  const Case cases[] = {
      {2024, 3, 0, 10, 0, 0, At(2024, 2, 29, 10, 0)},    // day 0: the last day of the month before
      {2024, 1, 32, 0, 0, 0, At(2024, 2, 1, 0, 0)},      // 31 January plus one day
      {2023, 12, 31, 24, 0, 0, At(2024, 1, 1, 0, 0)},    // hour 24 on New Year's Eve
      {2024, 3, 5, 23, 110, 0, At(2024, 3, 6, 0, 50)},   // minutes past midnight
      {2024, 1, 1, 0, -1, 0, At(2023, 12, 31, 23, 59)},  // a minute before the year
      {2024, 0, 15, 0, 0, -30, At(2023, 12, 14, 23, 59, 30)},
      {2023, 2, 29, 0, 0, 0, At(2023, 3, 1, 0, 0)},      // no 29 February in 2023
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(BuildDateTimeWithCarry(c.y, c.mo, c.d, c.h, c.mi, c.s), c.expected.Value())
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
  }
  EXPECT_EQ(BuildDateTimeWithCarry(-1, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(BuildDateTimeWithCarry(9999, 12, 32, 0, 0, 0), -1);
}

TEST(ScanDueTest, DueTableAndCarry) {
  const DateTime now = At(2024, 3, 5, 12, 0);
  EXPECT_TRUE(IsScanDue(24, 0, At(2024, 3, 4, 11, 59), now));
  EXPECT_FALSE(IsScanDue(24, 0, At(2024, 3, 4, 12, 1), now));
  EXPECT_FALSE(IsScanDue(0, 0, At(2000, 1, 1, 0, 0), now));
  EXPECT_FALSE(IsScanDue(0, 30, At(2000, 1, 1, 0, 0), now));
  // 23:50 plus one hour is 00:50 of the next day.
  EXPECT_DOUBLE_EQ(ScanDueTime(1, 0, At(2024, 3, 5, 23, 50)).Value(), At(2024, 3, 6, 0, 50).Value());
  EXPECT_TRUE(IsScanDue(1, 0, At(2024, 3, 5, 23, 50), At(2024, 3, 6, 0, 51)));
  EXPECT_FALSE(IsScanDue(1, 0, At(2024, 3, 5, 23, 50), At(2024, 3, 6, 0, 49)));
}

TEST(ScanDueTest, TheSpreadSpreadsOverManyCalls) {
  std::set<int32_t> offsets;
  for (int i = 0; i < 2000; ++i) {
    int32_t offset = 0;
    const DateTime due = ScanDueTime(24, 30, At(2024, 3, 5, 12, 0), &offset);
    ASSERT_GE(offset, -29);
    ASSERT_LE(offset, 30);
    EXPECT_NEAR(due.Value(), At(2024, 3, 6, 12, 0).Value() + offset / 1440.0, 1e-6);
    offsets.insert(offset);
  }
  // Calls in one pass draw different offsets (a clock reseed would not).
  EXPECT_GT(offsets.size(), 50u);
  int32_t none = 7;
  ScanDueTime(24, 0, At(2024, 3, 5, 12, 0), &none);
  EXPECT_EQ(none, 0);
}

class EngineEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DynamicData device(1);
    device.recordId = 10;
    device.basic.domainId = 0xFFFF;
    device.SetName("pc10");
    model_.AppendDevice(std::make_unique<DynamicData>(device));
    DynamicData user(0);
    user.recordId = 20;
    user.basic.domainId = 0xFFFE;
    user.SetName("alice");
    model_.AppendUser(std::make_unique<DynamicData>(user));
  }

  static EventObject Monitor(uint32_t source = 10) { return EventObject(5, source, false, 3); }
  static EventObject Notification(uint32_t source, uint8_t kind = kEventKindNotification) {
    EventObject event(0, source, false, kind);
    event.SetFlag(kEventFlagNotification, true);
    return event;
  }

  EngineData model_;
};

TEST_F(EngineEventsTest, FilterTable) {
  model_.store.engineOptions |= kEngineOptionNotifications;
  EventObject info = Notification(0);
  info.SetData({1, 0, 5});
  EventObject marked = Notification(0, 3);
  marked.SetFlag(kEventFlagNotSystem, true);
  EventObject handled = Monitor();
  handled.SetFlag(kEventFlagHandled, true);
  struct Case {
    const char* what;
    const EventObject* event;
    uint32_t filter;
    bool acceptHandled;
    bool expected;
  };
  const EventObject monitor = Monitor();
  const EventObject deviceNote = Notification(10, 3);
  const EventObject userNote = Notification(20, 70);
  const EventObject system = Notification(0, 3);
  const Case cases[] = {
      {"monitor event, word 0", &monitor, 0, false, true},
      {"handled, not accepted", &handled, 0, false, false},
      {"handled, accepted", &handled, 0, true, true},
      {"notification without 0x2", &deviceNote, 0x20, false, false},
      {"device notification", &deviceNote, 0x2 | 0x20, false, true},
      {"device notification without 0x20", &deviceNote, 0x2 | 0x40, false, false},
      {"user notification", &userNote, 0x2 | 0x40, false, true},
      {"user notification without 0x40", &userNote, 0x2 | 0x20, false, false},
      {"system notification left out", &system, 0x2 | 0x20 | 0x80, false, false},
      {"system notification", &system, 0x2 | 0x20, false, true},
      {"info pattern dropped", &info, 0x2 | 0x20 | 0x40 | 0x10, false, false},
      {"info pattern kept", &info, 0x2 | 0x20 | 0x40 | 0x10 | 0x100, false, true},
      {"marked without 0x10", &marked, 0x2 | 0x20, false, false},
      {"marked with 0x10", &marked, 0x2 | 0x20 | 0x10, false, true},
      {"no event", nullptr, 0xFFFF, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EventPassesFilter(model_, c.event, c.filter, c.acceptHandled), c.expected) << c.what;
  }
  // Without the settings option no notification passes.
  model_.store.engineOptions &= ~kEngineOptionNotifications;
  EXPECT_FALSE(EventPassesFilter(model_, &deviceNote, 0xFFFF, false));
  EXPECT_TRUE(EventPassesFilter(model_, &monitor, 0, false));
}

// An events record: the 16-byte head with its size word, then the entries.
std::vector<uint8_t> Record(const std::vector<EventObject>& events, uint32_t dataCountOverride = 0) {
  std::vector<uint8_t> record(16, 0);
  for (const EventObject& event : events) {
    EventImage image = event.Image();
    if (dataCountOverride != 0 && &event == &events.back()) image.dataCount = dataCountOverride;
    const uint32_t length = 36 + 4 * static_cast<uint32_t>(event.Data().size()) +
                            static_cast<uint32_t>(event.Text().size());
    const size_t at = record.size();
    record.resize(at + length);
    std::memcpy(record.data() + at, &length, 4);
    const auto bytes = image.ToBytes();
    std::memcpy(record.data() + at + 4, bytes.data(), bytes.size());
    if (!event.Data().empty()) std::memcpy(record.data() + at + 36, event.Data().data(), 4 * event.Data().size());
    if (!event.Text().empty()) {
      std::memcpy(record.data() + at + 36 + 4 * event.Data().size(), event.Text().data(), event.Text().size());
    }
  }
  const auto size = static_cast<uint32_t>(record.size());
  std::memcpy(record.data() + 12, &size, 4);
  return record;
}

TEST_F(EngineEventsTest, LastEventsRecordIsReadWithItsSizeAndNotificationsBecomeStates) {
  EventObject open = Monitor();
  open.SetData({1, 2, 3});
  open.SetText("disk low");
  EventObject closed = Monitor();
  closed.SetFlag(kEventFlagDeleted, true);
  EventObject handledNote = Notification(10, 3);
  handledNote.SetFlag(kEventFlagHandled, true);
  const EventObject openNote = Notification(10, 3);
  EventObject unknown = Monitor();
  unknown.SetKind(250);
  const auto record = Record({open, closed, handledNote, openNote, unknown});
  model_.store.eventsRecordSize = 16;

  std::vector<std::unique_ptr<EventObject>> list;
  EXPECT_EQ(LoadLastEvents(model_, list, record, false), -static_cast<int32_t>(record.size() + 1000));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(LoadLastEvents(model_, list, record, true), 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Text(), "disk low");
  EXPECT_EQ(list[0]->Data(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(model_.openEventCount, 1u);
  ASSERT_EQ(model_.EventStateQueue().size(), 1u);
  const auto key = handledNote.Key().ToBytes();
  EXPECT_EQ(std::memcmp(model_.EventStateQueue()[0].data(), key.data(), key.size()), 0);
  uint32_t state = 0;
  std::memcpy(&state, model_.EventStateQueue()[0].data() + 32, 4);
  EXPECT_EQ(state, 1u);
}

TEST_F(EngineEventsTest, DamagedEntriesEndTheWalkKeepingTheEventsBefore) {
  EventObject first = Monitor();
  first.SetText("first");
  EventObject second = Monitor();
  second.SetData({1});
  {  // A data count of 10,000 (the entry is long enough for the values).
    std::vector<int32_t> values(10000, 0);
    EventObject huge = Monitor();
    huge.SetData(values);
    auto record = Record({first, huge});
    model_.store.eventsRecordSize = static_cast<uint32_t>(record.size());
    std::vector<std::unique_ptr<EventObject>> list;
    EXPECT_EQ(LoadLastEvents(model_, list, record, false), -2);
    EXPECT_EQ(list.size(), 1u);
  }
  {  // A data count beyond the entry.
    auto record = Record({first, second}, 5000);
    model_.store.eventsRecordSize = static_cast<uint32_t>(record.size());
    std::vector<std::unique_ptr<EventObject>> list;
    EXPECT_EQ(LoadLastEvents(model_, list, record, false), -2);
    EXPECT_EQ(list.size(), 1u);
  }
  {  // An entry length past the record.
    auto record = Record({first, second});
    const uint32_t longer = 5000;
    std::memcpy(record.data() + 16 + 36 + 5, &longer, 4);
    model_.store.eventsRecordSize = static_cast<uint32_t>(record.size());
    std::vector<std::unique_ptr<EventObject>> list;
    EXPECT_EQ(LoadLastEvents(model_, list, record, false), -2);
    EXPECT_EQ(list.size(), 1u);
  }
}

TEST_F(EngineEventsTest, OpenEventsOfASourceMailAddressAndReminderStamp) {
  model_.Events().push_back(std::make_unique<EventObject>(Monitor(10)));
  model_.Events().push_back(std::make_unique<EventObject>(Monitor(10 | 0x80000000u)));
  auto deleted = std::make_unique<EventObject>(Monitor(10));
  deleted->SetFlag(kEventFlagDeleted, true);
  model_.Events().push_back(std::move(deleted));
  model_.Events().push_back(std::make_unique<EventObject>(Notification(10, 3)));
  model_.Events().push_back(std::make_unique<EventObject>(Monitor(11)));
  CountedArray<EventObject*> counted;
  EXPECT_EQ(CountOpenEventsOfSource(model_, 10, &counted), 2);
  EXPECT_EQ(counted.Count(), 2u);
  EXPECT_EQ(CountOpenEventsOfSource(model_, 11), 1);

  EXPECT_FALSE(HasMailAddress(model_, nullptr));
  auto texts = std::make_unique<Pairings>(kPairingsKindTexts);
  Pairings::AddText(texts.get(), 10, false, "pc10@example.com");
  model_.SetAddressTable(std::move(texts));
  EXPECT_TRUE(HasMailAddress(model_, model_.FirstDevice()));

  model_.store.remindersSentDay = 0;
  StampReminderMails(model_, false);
  EXPECT_EQ(model_.store.remindersSentDay, 0u);
  const DateTime evening = *DateTime::FromCivil({2026, 3, 4, 23, 59, 0});
  StampReminderMails(model_, true, evening);
  EXPECT_EQ(model_.store.remindersSentDay, TimeTag::Pack(evening));
  EXPECT_TRUE(model_.NaggingMailsSentToday(evening));
  EXPECT_FALSE(model_.NaggingMailsSentToday(*DateTime::FromCivil({2026, 3, 5, 0, 0, 0}))) << "a new day";
}

}  // namespace
}  // namespace qv
