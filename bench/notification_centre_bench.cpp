// The notification centre and the TCP port editor over a large model: a
// model of 50,000 devices holding 20,000 events of which 5,000 are
// notifications (device, system, informational and OK ones, a tenth of them
// ignored), and a TCP port-name table of 6,000 entries.
//
// Figures, each the best of the rounds:
//  - fill_ms: NotificationList::Fill with the default filters (the rows and
//    their keys), against plain_ms: a plain pass over the same event list
//    that composes the messages of the same notifications into strings;
//    ratio_fill = fill / plain (goal within 2);
//  - filter_ms: a filter click ("OK notifications" off and on again is two
//    clicks; one is timed), against filter_plain_ms: the plain pass over the
//    notifications that click shows; ratio_filter (goal within 2);
//  - ports_ms: PortNameList::Fill of the 6,000 names, against
//    ports_plain_ms: PortMappings::CollectEntries and the rows' texts as
//    strings; ratio_ports (goal within 3).
//
// Run: build/bench/notification_centre_bench [rounds] [devices]
// (default 3 rounds, 50,000 devices; the event counts scale with the
// devices: 2 in 5 devices hold an event, one in four events is a
// notification). QV_BENCH_DEVICES sets the devices too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/presentation/model_event_texts.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/port_mappings.h"
#include "console/framework/row_tree.h"
#include "console/tools/notification_centre.h"
#include "console/tools/port_name_editor.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

constexpr int kPorts = 6000;

void Build(qv::EngineData& model, int devices) {
  for (int id = 1; id <= devices; ++id) {
    auto node = std::make_unique<qv::DynamicData>(id % 10 == 0 ? 0 : 1);
    node->recordId = static_cast<uint32_t>(id);
    node->basic.domainId = 0xFFFF;
    node->SetName((id % 10 == 0 ? "user-" : "pc-") + std::to_string(id));
    model.AppendNode(std::move(node));
  }
  const int events = devices * 2 / 5;
  for (int i = 0; i < events; ++i) {
    const uint32_t source = static_cast<uint32_t>(i % devices + 1);
    std::unique_ptr<qv::EventObject> event;
    if (i % 4 != 0) {
      // A monitor's event (not a notification).
      event = std::make_unique<qv::EventObject>(static_cast<uint32_t>(i % 50 + 1), source, false, 3);
      event->SetText("Disk C: has " + std::to_string(i % 90) + " % free");
    } else {
      switch ((i / 4) % 4) {
        case 0:  // a device notification
          event = std::make_unique<qv::EventObject>(static_cast<uint32_t>(i % 50 + 1), source, false,
                                                    qv::kEventKindNotification);
          event->SetText("The device has been offline for " + std::to_string(i % 9 + 1) + " days");
          break;
        case 1:  // a system one
          event = std::make_unique<qv::EventObject>(qv::kEventKindNotification, "The service log is too large");
          break;
        case 2:  // informational
          event = std::make_unique<qv::EventObject>(7, source, false, 3);
          event->SetFlags(event->Flags() | qv::kEventFlagNotification);
          event->SetData({1, 0, 4});
          event->SetText("Back online");
          break;
        default:  // OK without the notification bit
          event = std::make_unique<qv::EventObject>(0, source, false, 3);
          event->SetData({1, 0, 2});
          event->SetText("The task is done");
          break;
      }
      if ((i / 4) % 10 == 9) event->SetFlags(event->Flags() | qv::kEventFlagHandled);
    }
    model.Events().push_back(std::move(event));
  }
}

// The plain pass: the messages of the shown notifications, composed into
// strings as the rows hold them.
size_t PlainPass(qv::EngineData& model, const qv::NotificationFilter& filter) {
  size_t bytes = 0;
  std::vector<std::string> texts;
  for (const auto& event : model.Events()) {
    if (!qv::IsNotificationEvent(*event) || !qv::IsNotificationShown(*event, filter)) continue;
    std::unique_ptr<qv::EventMessage> message = qv::ComposeEventMessage(model, *event);
    message->LineSeparator = "\r\n";
    texts.push_back(message->Source);
    texts.push_back(message->PlainText());
    bytes += texts.back().size();
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  int devices = 50000;
  if (const char* env = std::getenv("QV_BENCH_DEVICES")) devices = std::max(10, std::atoi(env));
  if (argc > 2) devices = std::max(10, std::atoi(argv[2]));

  qv::EngineData model;
  Build(model, devices);
  int notifications = 0;
  for (const auto& event : model.Events()) notifications += qv::IsNotificationEvent(*event) ? 1 : 0;
  qv::PortMappings& ports = model.EnsurePortTable(0);
  for (int i = 0; i < kPorts; ++i) {
    ports.Add({static_cast<uint32_t>(i + 1), "service " + std::to_string(i + 1), i % 7 == 0, i % 5 == 0}, false);
  }

  double fill = 1e30, plain = 1e30, filter = 1e30, filterPlain = 1e30, portsFill = 1e30, portsPlain = 1e30;
  size_t shown = 0;
  for (int round = 0; round < rounds; ++round) {
    qv::RowTree tree;
    qv::NotificationList list;
    auto start = Clock::now();
    shown = static_cast<size_t>(list.Fill(model, tree, {}).shown);
    fill = std::min(fill, Ms(start));
    start = Clock::now();
    volatile size_t sink = PlainPass(model, {});
    plain = std::min(plain, Ms(start));

    qv::NotificationFilter noOk;
    noOk.ok = false;
    start = Clock::now();
    list.Fill(model, tree, noOk);
    filter = std::min(filter, Ms(start));
    start = Clock::now();
    sink = PlainPass(model, noOk);
    filterPlain = std::min(filterPlain, Ms(start));
    (void)sink;

    qv::RowTree portTree;
    qv::PortNameList portList;
    int count = 0;
    start = Clock::now();
    portList.Fill(model, portTree, "3000", &count);
    portsFill = std::min(portsFill, Ms(start));
    start = Clock::now();
    std::vector<qv::PortMappingEntry> entries;
    ports.CollectEntries(entries);
    std::vector<std::string> texts;
    texts.reserve(entries.size() * 2);
    for (const qv::PortMappingEntry& entry : entries) {
      texts.push_back(std::to_string(entry.key));
      texts.push_back(qv::PortNameCell(entry.name));
    }
    portsPlain = std::min(portsPlain, Ms(start));
    if (count != kPorts) std::fprintf(stderr, "port rows: %d\n", count);
  }
  std::printf("devices=%d events=%zu notifications=%d shown=%zu ports=%d rounds=%d\n", devices, model.Events().size(),
              notifications, shown, kPorts, rounds);
  std::printf("fill_ms=%.2f plain_ms=%.2f ratio_fill=%.2f (goal <= 2)\n", fill, plain, fill / plain);
  std::printf("filter_ms=%.2f filter_plain_ms=%.2f ratio_filter=%.2f (goal <= 2)\n", filter, filterPlain,
              filter / filterPlain);
  std::printf("ports_ms=%.2f ports_plain_ms=%.2f ratio_ports=%.2f (goal <= 3)\n", portsFill, portsPlain,
              portsFill / portsPlain);
  return 0;
}
