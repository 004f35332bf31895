#include "common/presentation/monitor_event_counts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/response_object.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

ResponseObject* AddResponse(EngineData& model, std::int16_t id, std::uint32_t options) {
  auto r = std::make_unique<ResponseObject>();
  r->Image().id = id;
  r->Image().kind = kResponseKindLog;
  r->Image().options = options;
  r->SetName("r" + std::to_string(id));
  return model.InsertResponseAtHead(std::move(r));
}

EventObject* AddEvent(EngineData& model, std::uint32_t monitorId, std::uint32_t source, std::uint32_t flags,
                      std::uint8_t occurrences = 0) {
  auto e = std::make_unique<EventObject>(monitorId, source, false, kMonitorKindPort);
  e->SetFlags(flags);
  e->SetOccurrences(occurrences);
  model.Events().push_back(std::move(e));
  return model.Events().back().get();
}

class MonitorEventCountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto domain = std::make_unique<DomainWorkGroup>("corp", 3, nullptr);
    domain->optionsB |= kDwgOptionBInheritResponses;
    domain->responseIds[0] = 20;
    domain_ = model_.AppendDomain(std::move(domain));
    auto device = test::MakeNode(1, 7, "pc7", 3);
    device->optionsB |= kDdOptionBResponses;
    device->flags |= kDdInheritResponses;
    device_ = model_.AppendNode(std::move(device));
    user_ = model_.AppendNode(test::MakeNode(0, 8, "anna", 3));
    other_ = model_.AppendNode(test::MakeNode(1, 9, "pc9", 4));
    monitor_.Image().id = 5;
    monitor_.Image().severity = 40;
    model_.SetPairingChain(std::make_unique<Pairings>(0));
  }

  EngineData model_;
  DomainWorkGroup* domain_ = nullptr;
  DynamicData* device_ = nullptr;
  DynamicData* user_ = nullptr;
  DynamicData* other_ = nullptr;
  MonitorObject monitor_;
};

TEST_F(MonitorEventCountsTest, ResponsesOwnThenInheritedWithTheirRefusals) {
  AddResponse(model_, 10, 0);
  AddResponse(model_, 11, kResponsePaused);
  AddResponse(model_, 12, kResponseIgnoreDeviceEvents);
  AddResponse(model_, 13, kResponseApprovedPairsOnly);  // approved for the domain below
  AddResponse(model_, 14, kResponseApprovedPairsOnly);  // not approved
  AddResponse(model_, 15, kResponseTemplate);
  AddResponse(model_, 20, kResponseIgnoreUserEvents);
  const std::int16_t own[] = {10, 11, 12, 13, 14, 15, 99, 0, 10};
  std::copy(std::begin(own), std::end(own), device_->responseIds);
  Pairings::Add(model_.PairingChain(), 3, true, 13, 5);

  std::vector<MonitorResponseItem> items;
  EXPECT_EQ(CountMonitorResponses(model_, &monitor_, device_, &items, domain_), 3);
  EXPECT_EQ(items, (std::vector<MonitorResponseItem>{{10, false}, {13, false}, {20, true}}));
  // Without the domain neither its pairing nor its responses count.
  EXPECT_EQ(CountMonitorResponses(model_, &monitor_, device_, nullptr, nullptr), 1);

  // A domain that does not hand its responses down.
  domain_->optionsB &= ~kDwgOptionBInheritResponses;
  EXPECT_EQ(CountMonitorResponses(model_, &monitor_, device_, nullptr, domain_), 2);

  // Responses off: nothing counted, nothing listed.
  device_->optionsB &= ~kDdOptionBResponses;
  items.clear();
  EXPECT_EQ(CountMonitorResponses(model_, &monitor_, device_, &items, domain_), 0);
  EXPECT_TRUE(items.empty());

  EXPECT_EQ(CountMonitorResponses(model_, nullptr, device_, nullptr, domain_), -1);
  EXPECT_EQ(CountMonitorResponses(model_, &monitor_, nullptr, nullptr, domain_), -2);
}

TEST_F(MonitorEventCountsTest, UserEventsIgnoredOnlyForUsers) {
  AddResponse(model_, 10, kResponseIgnoreUserEvents);
  user_->optionsB |= kDdOptionBResponses;
  user_->responseIds[0] = 10;
  device_->responseIds[0] = 10;
  EXPECT_EQ(CountMonitorResponses(model_, &monitor_, user_, nullptr, nullptr), 0);
  EXPECT_EQ(CountMonitorResponses(model_, &monitor_, device_, nullptr, nullptr), 1);
}

TEST_F(MonitorEventCountsTest, EventsOfTheMonitorOnTheDevice) {
  AddEvent(model_, 5, 7, 0, 2);                            // counted, repeated
  AddEvent(model_, 5, 7, kEventFlagAddOccurrences, 30);    // counted, repeated, severity 40 + 30
  AddEvent(model_, 5, 7, kEventFlagNotification);          // a notification
  AddEvent(model_, 5, 7, kEventFlagMailOnly);              // cleared
  AddEvent(model_, 5, 7, kEventFlagHandled);               // skipped
  AddEvent(model_, 5, 7, kEventFlagDeleted);               // skipped
  AddEvent(model_, 6, 7, 0);                               // another monitor
  AddEvent(model_, 5, 9, 0);                               // another device
  int severity = -1;
  std::vector<const EventObject*> events;
  std::string sentence;
  EXPECT_EQ(SummarizeMonitorEvents(&model_, &monitor_, device_, &severity, &events, &sentence, nullptr), 2);
  EXPECT_EQ(severity, 70);
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(sentence, "2 events. 2 events occurred multiple times. . One event was cleared. ");

  EXPECT_EQ(SummarizeMonitorEvents(nullptr, &monitor_, device_, &severity, nullptr, &sentence, nullptr), -1);
  EXPECT_EQ(SummarizeMonitorEvents(&model_, &monitor_, nullptr, &severity, nullptr, &sentence, nullptr), -2);
}

TEST_F(MonitorEventCountsTest, SentenceOfOneEventByMode) {
  AddEvent(model_, 5, 7, 0);
  std::string sentence = "stale";
  EXPECT_EQ(SummarizeMonitorEvents(&model_, &monitor_, device_, nullptr, nullptr, &sentence, nullptr), 1);
  EXPECT_EQ(sentence, "");
  // In domain mode the same event is named; a notification of a member is
  // told; pc9 of domain 4 is not a member.
  AddEvent(model_, 5, 8, kEventFlagNotification);  // anna is a user: not on the device chain
  AddEvent(model_, 5, 9, 0);
  auto* note = AddEvent(model_, 5, 7, 0);
  note->SetKind(kEventKindNotification);
  EXPECT_EQ(SummarizeMonitorEvents(&model_, &monitor_, nullptr, nullptr, nullptr, &sentence, domain_), 1);
  EXPECT_EQ(sentence, "1 event. Notification event. ");
  EXPECT_EQ(SummarizeMonitorEvents(&model_, &monitor_, nullptr, nullptr, nullptr, &sentence, nullptr), -2);
}

TEST_F(MonitorEventCountsTest, ClearedNotificationsWithoutCountedEvents) {
  for (int i = 0; i < 3; ++i) AddEvent(model_, 5, 7, kEventFlagMailOnly | kEventFlagNotification);
  std::string sentence;
  EXPECT_EQ(SummarizeMonitorEvents(&model_, &monitor_, device_, nullptr, nullptr, &sentence, nullptr), 0);
  EXPECT_EQ(sentence, "Ok3 events were cleared. ");
  model_.Events().resize(1);
  SummarizeMonitorEvents(&model_, &monitor_, device_, nullptr, nullptr, &sentence, nullptr);
  EXPECT_EQ(sentence, "Ok. One event was cleared. ");
}

}  // namespace
}  // namespace qv
