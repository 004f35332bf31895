// A scan worker for tests: a node, its WorkerSettings, a fake ICMP backend
// and resolver, and a small model that answers the worker's requests
// (devices, users and domains by name or id, logins, the audit due). The
// run levels the worker passes through are recorded. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/connectors/interface_binder.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/worker_driver.h"
#include "tests/support/fake_icmp_echo.h"
#include "tests/support/fake_name_resolver.h"

namespace qv::test {

inline InterfaceLibraryLocation PernsollLibrary() {
  InterfaceLibraryLocation where;
#ifdef QV_PERNSOLL_PATH
  where.fileName = QV_PERNSOLL_PATH;
#else
  where.fileName = "/nonexistent/libpernsoll.so";
#endif
  return where;
}

inline InterfaceLibraryLocation MissingLibrary() {
  InterfaceLibraryLocation where;
  where.fileName = "/nonexistent/libpernsoll.so";
  return where;
}

struct WorkerModel {
  std::map<std::string, DynamicData> devices;
  std::map<std::string, DynamicData> users;  // "name@domainId"
  std::map<int, DomainWorkGroup> domains;
  std::map<int, std::u16string> loginUsers;
  std::map<int, std::string> loginNames;
  bool auditDue = false;
  // What the worker asked, one line a request.
  std::vector<std::string> asked;

  void Answer(ComputerFinder& worker) {
    switch (worker.PendingRequest()) {
      case WorkerRequest::kDeviceByName: {
        asked.push_back("device " + worker.RequestText());
        const auto it = devices.find(worker.RequestText());
        worker.AnswerDevice(it == devices.end() ? nullptr : &it->second);
        break;
      }
      case WorkerRequest::kUserByName: {
        const std::string key = worker.RequestText() + "@" + std::to_string(worker.RequestId());
        asked.push_back("user " + key);
        const auto it = users.find(key);
        worker.AnswerUser(it == users.end() ? nullptr : &it->second);
        break;
      }
      case WorkerRequest::kDomain: {
        asked.push_back("domain " + std::to_string(worker.RequestId()) + " " + worker.RequestText());
        const DomainWorkGroup* found = nullptr;
        for (auto& [id, domain] : domains) {
          if ((worker.RequestId() != 0 && id == worker.RequestId()) ||
              (worker.RequestId() == 0 && domain.Name() == worker.RequestText())) {
            found = &domain;
          }
        }
        worker.AnswerDomain(found);
        break;
      }
      case WorkerRequest::kAuditDue:
        asked.push_back("audit due");
        worker.AnswerAuditDue(auditDue);
        break;
      case WorkerRequest::kLoginName: {
        asked.push_back("login name " + std::to_string(worker.RequestId()));
        const auto it = loginNames.find(worker.RequestId());
        worker.AnswerLoginName(it == loginNames.end() ? nullptr : &it->second);
        break;
      }
      case WorkerRequest::kCredentials: {
        asked.push_back(std::string("login ") + std::to_string(worker.RequestId()) + " purpose " +
                        std::to_string(worker.RequestPurpose()) +
                        (worker.RequestUse() == LoginUse::kSnmp ? " snmp" : " wmi"));
        const auto it = loginUsers.find(worker.RequestId());
        if (it == loginUsers.end()) {
          worker.AnswerCredentials(-1, nullptr, nullptr);
        } else {
          const std::u16string password = u"pw";
          worker.AnswerCredentials(0, &it->second, &password);
        }
        break;
      }
      case WorkerRequest::kNone:
        break;
    }
  }
};

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment.icmp = &icmp;
    environment.resolver = &resolver;
    environment.library = MissingLibrary();
    environment.onRunLevel = [this](int level) {
      {
        std::lock_guard guard(levelsLock);
        levels.push_back(level);
      }
      if (hook) hook(level);
    };
    settings = std::make_shared<WorkerSettings>();
    WorkerSettings::Values values;
    values.pingAttempts = 1;
    values.pingTimeoutMs = 300;
    values.hostVersionCode = 0xA000;
    settings->SetValues(values);
    settings->SetDevice(nullptr);
    settings->SetDomain(nullptr);
  }

  void TearDown() override {
    if (worker != nullptr) {
      if (worker->GetRunLevel() == 99) {
        worker->Release();
      } else {
        worker->Abandon();
      }
      worker->WaitUntilEnded(std::chrono::seconds(30));
    }
  }

  // A node of the type and name; the device record (id 0: none).
  void MakeNode(uint8_t type, const std::string& name, const DynamicData* record = nullptr) {
    node = std::make_shared<NetworkDevices2>(type, name, record != nullptr ? record->recordId : 0, 0);
    settings->SetDevice(record);
  }

  static DynamicData Record(uint32_t id, uint8_t type, const std::string& name) {
    DynamicData record(type);
    record.recordId = id;
    record.basic.recordId = id;
    record.basic.domainId = 1;
    record.SetName(name);
    return record;
  }

  // Runs the worker with the model answering; true at level 99.
  bool Run(std::chrono::seconds limit = std::chrono::seconds(60)) {
    worker = ComputerFinder::Create(node, TimeTag(), settings, environment);
    return DriveWorker(*worker, [this](ComputerFinder& w) { model.Answer(w); }, limit);
  }

  // A worker that has not started, on which a test runs single steps.
  void MakeWorker() { worker = ComputerFinder::Create(node, TimeTag(), settings, environment); }

  // Runs `step` on a thread of its own (as the worker thread would) and
  // answers the worker's requests meanwhile.
  template <typename Step>
  void RunStep(Step step) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
      step();
      done = true;
    });
    while (!done) {
      if (worker->WaitUntilPaused(std::chrono::milliseconds(10)) && worker->HasPendingRequest()) model.Answer(*worker);
    }
    thread.join();
  }

  std::vector<int> Levels() {
    std::lock_guard guard(levelsLock);
    return levels;
  }

  bool Passed(int level) {
    const std::vector<int> seen = Levels();
    return std::find(seen.begin(), seen.end(), level) != seen.end();
  }

  FakeIcmpEcho icmp;
  FakeNameResolver resolver;
  WorkerEnvironment environment;
  WorkerModel model;
  std::shared_ptr<NetworkDevices2> node;
  std::shared_ptr<WorkerSettings> settings;
  std::shared_ptr<ComputerFinder> worker;
  std::function<void(int)> hook;
  std::mutex levelsLock;
  std::vector<int> levels;
};

}  // namespace qv::test
