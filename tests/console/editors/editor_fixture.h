// A model built by hand for the editor and selection-list tests: monitors
// and responses appended in chain order, a domain, devices and users, the
// monitor-response pairings and the TCP port-name table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/engine_data_store.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"
#include "common/model/commit_file_reader.h"
#include "common/model/commit_record.h"
#include "console/editors/monitor_editor.h"
#include "console/editors/monitor_test_request.h"
#include "platform/file_system.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/model_nodes.h"
#include "tests/support/temp_home.h"

namespace qv::test {

class EditorModel {
 public:
  EditorModel() {
    model.SetPairingChain(std::make_unique<Pairings>(0));
    model.senderName = "console-a";
    model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;  // this console may commit
    model.location.commitFile = (folder.Path() / "net_commit.bdat").string();
  }

  // The kinds of the records in the commit file, in order.
  std::vector<std::string> CommittedKinds() const {
    std::vector<std::string> kinds;
    auto file = CommitFileReader::Open(*PosixFileSystem(), model.location.commitFile);
    if (!file) return kinds;
    CommitRecordView view;
    for (;;) {
      auto next = file->Next(view);
      if (!next.IsOk() || !*next) break;
      kinds.push_back(view.head.Kind());
    }
    return kinds;
  }
  // Denies this console every commit through the write-access list.
  void DenyCommits() {
    PortMappingEntry entry;
    entry.key = 1;
    entry.name = "console-a";
    model.EnsurePortTable(kPortMapWriteAccess).Add(entry, false);
  }

  MonitorObject* AddMonitor(std::int16_t id, std::uint8_t kind, const std::string& name, std::uint32_t options = 0) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = id;
    monitor->Image().kind = kind;
    monitor->Image().options = options;
    monitor->Image().revision = 1;
    monitor->SetName(name);
    MonitorObject* raw = monitor.get();
    if (model.FirstMonitor() == nullptr) {
      model.SetMonitorChain(std::move(monitor));
    } else {
      MonitorObject* last = model.FirstMonitor();
      while (last->Next() != nullptr) last = last->Next();
      last->SetNext(std::move(monitor));
    }
    return raw;
  }

  ResponseObject* AddResponse(std::int16_t id, const std::string& name, std::uint32_t options = 0) {
    auto response = std::make_unique<ResponseObject>();
    response->Image().id = id;
    response->Image().kind = 2;
    response->Image().options = options;
    response->SetName(name);
    ResponseObject* raw = response.get();
    if (model.FirstResponse() == nullptr) {
      model.SetResponseChain(std::move(response));
    } else {
      ResponseObject* last = model.FirstResponse();
      while (last->Next() != nullptr) last = last->Next();
      last->SetNext(std::move(response));
    }
    return raw;
  }

  DomainWorkGroup* AddDomain(const char* name, std::int16_t id) {
    return model.AppendDomain(std::make_unique<DomainWorkGroup>(name, id, nullptr));
  }

  DynamicData* AddNode(std::uint8_t type, std::uint32_t id, const char* name, std::int16_t domain) {
    auto node = MakeNode(type, id, name, domain);
    node->flags &= ~kDdDeleted;
    return model.AppendNode(std::move(node));
  }

  void AddPortName(std::uint16_t port, const char* name) {
    PortMappingEntry entry;
    entry.key = port;
    entry.name = name;
    model.EnsurePortTable(0).Add(entry, false);
  }

  TempFolder folder;
  FakeListSettings lists;
  EngineData& model = lists.model;
};

// The console as the editor sees it: commits go to the model's commit file.
class FakeEditorHost : public MonitorEditorHost {
 public:
  explicit FakeEditorHost(EditorModel& data) : data_(data) {}
  EngineData* Model() override { return &data_.model; }
  bool IsChangeDenied() const override { return changeDenied; }
  int Commit(const std::string& kind, const void* bytes, int length, const FieldMark* mark) override {
    return data_.model.AppendCommitRecord(kind, bytes, static_cast<std::size_t>(length), mark);
  }
  void MonitorsChanged() override { ++monitorsChanged; }
  void SetBusy(bool on) override { busyCount += on ? 1 : -1; }
  void Post(int group, int command, const std::string& payload) override {
    posted.push_back({group, command, payload});
  }
  MessageBoxService& Messages() override { return messages; }
  DateTime Now() const override { return now; }
  void FillHistory(ChoiceList& box, const std::string& selected, int list) override {
    box.Clear();
    box.AddItem(selected, list);
    box.SetSelectedIndex(0);
  }
  ListSettings* Lists() override { return &data_.lists; }
  void PostTest(std::int32_t group, std::shared_ptr<MonitorTestRequest> request) override {
    tests.push_back({group, std::move(request)});
  }

  struct Order {
    int group;
    int command;
    std::string payload;
  };
  bool changeDenied = false;
  int monitorsChanged = 0;
  int busyCount = 0;
  std::vector<Order> posted;
  // Test orders as a registry would hold them until a runner takes them.
  std::vector<std::pair<std::int32_t, std::shared_ptr<MonitorTestRequest>>> tests;
  RecordingMessages messages;
  DateTime now = *DateTime::FromCivil({2026, 3, 20, 9, 30});

 private:
  EditorModel& data_;
};

}  // namespace qv::test
