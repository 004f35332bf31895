// A mounted database for the tool windows' tests: the device window's
// database fixture (engine-written database, console settings object on its
// mount thread) with a device, a user and a domain, notifications of every
// pattern put into the mounted model, and the commit records this console
// appended, read back from the commit file.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/event_object.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/sent_commits.h"

namespace qv::test {

using CommitSeen = SentCommit;

class ToolsFixture : public DeviceDatabaseFixture {
 protected:
  ToolsFixture() {
    builder.AddNode(MakeNode(1, "pc-01", 1, 0xFFFF));
    builder.AddNode(MakeNode(50, "anna", 0, 0xFFFE));
  }

  void MountDatabase() {
    WriteDatabase();
    Mount();
  }

  EngineData& Model() { return settings->ModelRef(); }

  // Appends an event to the mounted model's list.
  EventObject& AddEvent(uint32_t monitor, uint32_t source, bool domain, uint8_t kind, std::vector<int32_t> data,
                        const std::string& text, uint32_t extraFlags = 0) {
    auto event = std::make_unique<EventObject>(monitor, source, domain, kind);
    event->SetData(std::move(data));
    event->SetText(text);
    event->SetFlags(event->Flags() | extraFlags);
    event->SetTime(Day(19));
    Model().Events().push_back(std::move(event));
    return *Model().Events().back();
  }

  // One notification of each pattern, in this order: OK {1, 0, x} of a
  // device, a system one, an informational one (flag bit 3, no monitor kind
  // 191 data pattern), one of domain 4, one of domain 0, an ignored device
  // notification.
  void AddEveryPattern() {
    AddEvent(7, 1, false, 3, {1, 0, 5}, "back online", kEventFlagNotification);             // OK and info
    AddEvent(0, 0, false, kEventKindNotification, {}, "The service log is too large");       // system
    AddEvent(0, 1, false, 3, {1, 0, 9}, "ok without bit 3");                                 // OK only
    AddEvent(0, 4, true, kEventKindNotification, {}, "domain scan finished", kEventFlagNotSystem);
    AddEvent(0, 0, true, kEventKindNotification, {}, "domain zero", kEventFlagNotSystem);
    AddEvent(9, 1, false, kEventKindNotification, {}, "offline for 3 days", kEventFlagHandled);
    AddEvent(9, 1, false, 3, {}, "not a notification");
  }

  std::vector<CommitSeen> Commits() {
    return SentCommits(Model().location.commitFile);
  }
};

}  // namespace qv::test
