#include "common/model/engine_data_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}

// An events record as the engine stores it; entries are appended by hand so
// that a test can damage any field.
struct RecordBuilder {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(16, 0);

  // Answers the entry's offset.
  std::size_t Add(const EventObject& event, std::uint32_t storedLength = 0) {
    const std::size_t at = bytes.size();
    const std::size_t length = 36 + 4 * event.Data().size() + event.Text().size();
    bytes.resize(at + length);
    PutWord(bytes, at, storedLength != 0 ? storedLength : static_cast<std::uint32_t>(length));
    const auto image = event.Image().ToBytes();
    std::memcpy(bytes.data() + at + 4, image.data(), image.size());
    if (!event.Data().empty()) std::memcpy(bytes.data() + at + 36, event.Data().data(), 4 * event.Data().size());
    std::memcpy(bytes.data() + at + 36 + 4 * event.Data().size(), event.Text().data(), event.Text().size());
    return at;
  }
  std::vector<std::uint8_t> Finish() {
    PutWord(bytes, 12, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
  }
};

EventObject Event(std::uint32_t monitor, std::uint32_t source, std::uint8_t kind, std::uint32_t flags = 0) {
  EventObject e(monitor, source, false, kind);
  e.SetFlags(e.Flags() | flags);
  e.SetTime(TimeTag::FromRaw(46000u << 12 | 600));
  return e;
}

struct EventsFixture : ::testing::Test {
  test::TempFolder folder;
  EngineData model;
  std::vector<std::unique_ptr<EventObject>> list;

  EventsFixture() {
    model.location.commitFile = (folder.Path() / "db_commit.bdat").string();
    model.senderName = "console1";
    model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  }
  EventsLoad LoadFull(const std::vector<std::uint8_t>& record, bool sizeDiffers = true) {
    list.clear();
    return LoadEvents(model, list, record, sizeDiffers);
  }
  int Load(const std::vector<std::uint8_t>& record, bool sizeDiffers = true) {
    return LoadFull(record, sizeDiffers).code;
  }
  std::vector<CommitRecordView> Commits(std::vector<std::uint8_t>& image) {
    image.clear();
    if (!std::filesystem::exists(model.location.commitFile)) return {};
    EXPECT_TRUE(ReadCommitFile(model.location.commitFile, image));
    return ScanCommitImage(image).records;
  }
};

TEST_F(EventsFixture, LoadsEntriesAndCounts) {
  RecordBuilder b;
  EventObject port = Event(3, 10, 2);
  port.SetData({80, 443});
  port.SetText("web");
  b.Add(port);
  b.Add(Event(0, 0, 191, kEventFlagNotification));
  b.Add(Event(4, 10, 3, kEventFlagDeleted));
  b.Add(Event(5, 10, 77));  // not a monitor kind: dropped
  const auto record = b.Finish();
  ASSERT_EQ(Load(record), 3);
  EXPECT_EQ(list[0]->Data(), (std::vector<std::int32_t>{80, 443}));
  EXPECT_EQ(list[0]->Text(), "web");
  EXPECT_EQ(list[0]->Key(), port.Key());
  EXPECT_EQ(model.openEventCount, 1u);
  EXPECT_EQ(model.notificationCount, 1u);
}

TEST_F(EventsFixture, EmptyRecordAndSizeMismatch) {
  RecordBuilder empty;
  auto record = empty.Finish();
  model.store.eventsRecordSize = 16;
  std::array<std::uint8_t, 36> queued{};
  model.EventStateQueue().push_back(queued);
  EXPECT_EQ(Load(record, false), 0);
  EXPECT_TRUE(model.EventStateQueue().empty());  // applied and released

  RecordBuilder b;
  b.Add(Event(3, 10, 2));
  record = b.Finish();
  EXPECT_EQ(LoadFull(record, false), (EventsLoad{kEventsSizeDiffers, 52}));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(LoadFull(record, true), (EventsLoad{1, 0}));

  // Whatever the total, the size comes apart from the code: none wraps into
  // another code or into a size that cannot be read back.
  for (const std::uint32_t total : {0u, 15u, 0x7FFFFFFFu - 999u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    PutWord(record, 12, total);
    EXPECT_EQ(LoadFull(record, false), (EventsLoad{kEventsSizeDiffers, total})) << total;
    EXPECT_TRUE(list.empty());
  }
}

TEST_F(EventsFixture, StoredLength38ReadsAs36) {
  RecordBuilder b;
  b.Add(Event(3, 10, 2), 38);
  b.Add(Event(4, 10, 2));
  ASSERT_EQ(Load(b.Finish()), 2);
  EXPECT_EQ(list[1]->MonitorId(), 4u);
}

TEST_F(EventsFixture, DamagedRecordsStopWithoutReadingOutside) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&, std::size_t second)> damage;
    std::size_t kept = 1;
  };
  const Case cases[] = {
      {"entry longer than the record",
       [](std::vector<std::uint8_t>& r, std::size_t at) { PutWord(r, at, 100000); }},
      {"entry shorter than its head", [](std::vector<std::uint8_t>& r, std::size_t at) { PutWord(r, at, 20); }},
      {"data count beyond the entry",
       [](std::vector<std::uint8_t>& r, std::size_t at) { PutWord(r, at + 28, 0x40000000); }},
      {"text length beyond the entry",
       [](std::vector<std::uint8_t>& r, std::size_t at) { PutWord(r, at + 32, 0xFFFFFFF0u); }},
      {"total beyond the bytes given",
       [](std::vector<std::uint8_t>& r, std::size_t) { PutWord(r, 12, static_cast<std::uint32_t>(r.size() + 64)); },
       2},
      {"total inside an entry", [](std::vector<std::uint8_t>& r, std::size_t at) {
         PutWord(r, 12, static_cast<std::uint32_t>(at + 10));
       }},
  };
  for (const Case& c : cases) {
    RecordBuilder b;
    EventObject first = Event(3, 10, 2);
    first.SetData({1});
    b.Add(first);
    EventObject second = Event(4, 10, 2);
    second.SetData({1, 2});
    second.SetText("ab");
    const std::size_t at = b.Add(second);
    auto record = b.Finish();
    c.damage(record, at);
    EXPECT_EQ(Load(record), kEventsRecordDamaged) << c.what;
    ASSERT_EQ(list.size(), c.kept) << c.what;  // the events before the fault stay
    EXPECT_EQ(list[0]->MonitorId(), 3u);
  }
  EXPECT_EQ(Load(std::vector<std::uint8_t>(10, 0)), kEventsRecordDamaged);
}

TEST_F(EventsFixture, QueueMatchesOnlyEventsNotOlderThanTheKey) {
  RecordBuilder b;
  b.Add(Event(3, 10, 2));
  const auto record = b.Finish();
  EventObject probe = Event(3, 10, 2);
  const auto handled = EventStatePayload(probe.Key(), true);
  model.EventStateQueue().push_back(handled);
  ASSERT_EQ(Load(record), 1);
  EXPECT_TRUE(list[0]->HasFlag(kEventFlagHandled));

  model.Events() = std::move(list);
  EventObject later = Event(3, 10, 2);
  later.SetTime(TimeTag::FromRaw(46000u << 12 | 601));
  EXPECT_EQ(FindEventByKey(model, later.Key()), nullptr);
  EventObject earlier = Event(3, 10, 2);
  earlier.SetTime(TimeTag::FromRaw(45999u << 12 | 601));
  EXPECT_EQ(FindEventByKey(model, earlier.Key()), model.Events()[0].get());
  EventObject other = Event(3, 10, 2);
  other.SetWord20(1);
  EXPECT_EQ(FindEventByKey(model, other.Key()), nullptr);
}

TEST_F(EventsFixture, SetEventStateIsIdempotentAndCommits) {
  auto node = std::make_unique<DynamicData>(1);
  node->recordId = 10;
  node->basic.recordId = 10;
  node->basic.domainId = static_cast<std::uint16_t>(kDefaultDeviceDomainId);
  node->notificationCount = 2;
  DynamicData* added = model.AppendNode(std::move(node));
  model.Events().push_back(std::make_unique<EventObject>(Event(0, 10, 191, kEventFlagNotification)));
  EventObject& event = *model.Events()[0];

  EXPECT_GT(SetEventState(model, event, true), 0);
  EXPECT_TRUE(event.HasFlag(kEventFlagHandled));
  EXPECT_EQ(added->notificationCount, 1);
  EXPECT_EQ(SetEventState(model, event, true), 0);  // nothing the second time
  std::vector<std::uint8_t> image;
  auto records = Commits(image);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].head.Kind(), "EventState");
  const auto want = EventStatePayload(event.Key(), true);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), records[0].payload.begin()));

  added->notificationCount = 255;
  EXPECT_GT(SetEventState(model, event, false), 0);
  EXPECT_EQ(added->notificationCount, 255);  // would leave 0-255: unchanged, still committed
  EXPECT_EQ(Commits(image).size(), 2u);
  EXPECT_EQ(CountOpenNotifications(model), 1);
}

TEST_F(EventsFixture, FindAndListOperations) {
  auto add = [&](EventObject e) { model.Events().push_back(std::make_unique<EventObject>(std::move(e))); };
  EventObject range = Event(8, 0, 192);
  range.SetData({80, 0x0A000001});
  add(range);
  add(Event(8, 10 | kEventSourceDomain, 192));
  add(Event(3, 10, 2));
  add(Event(3, 11, 2));
  add(Event(3, 10, 2, kEventFlagDeleted));
  add(Event(3, 10, 2, kEventFlagNotification));
  add(Event(0, 10, 2));
  EXPECT_EQ(FindRangeEvent(model, 8, 0x0A000001), model.Events()[0].get());
  EXPECT_EQ(FindRangeEvent(model, 8, 0x0A000002), nullptr);
  CountedArray<EventObject*> found;
  EXPECT_EQ(ListEventsOfMonitor(model, 3, &found), 4);
  EXPECT_EQ(found.Count(), 4u);
  EXPECT_EQ(ListEventsOfMonitorAndSource(model, 3, 10, nullptr), 1);
  EXPECT_EQ(ListEventsOfMonitorAndSource(model, 8, 10, nullptr), 1);  // bit 31 of the source is not compared
  EXPECT_EQ(CountOpenNotifications(model), 2);
}

}  // namespace
}  // namespace qv
