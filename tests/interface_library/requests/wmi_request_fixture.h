// What the tests of the WMI requests share: an in-memory machine installed
// as every new locator's provider (a few services and processes in
// root\cimv2, method answers for the service and process methods), the
// process's call security set before any test (so every session and request
// meets it set, as after a first request), fresh threads for COM state, and
// readers of a record's texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_boundary.h"
#include "interface_library/requests/com_state.h"
#include "interface_library/providers/wmi_locator.h"
#include "interface_library/wmi/wmi_schema.h"
#include "tests/interface_library/wmi/memory_wmi_provider.h"

namespace qv::test {

inline WmiObject Instance(const char* className, std::initializer_list<std::pair<const char*, WmiValue>> values) {
  WmiObject object = WmiSchema::Standard().Find(className)->SpawnInstance();
  for (const auto& [name, value] : values) EXPECT_EQ(object.Put(name, value), 0) << name;
  return object;
}

inline WmiObject ReturnValue(int64_t value) {
  WmiObject out{std::string(kWmiParametersClass)};
  out.Add(WmiProperty{std::string(kWmiReturnValue), CimType::kUint32, false,
                      WmiValue::Unsigned(static_cast<uint64_t>(value))});
  return out;
}

// The record's log and out-parameter text as UTF-8.
inline std::string LogOf(const WMI_Interface& request) { return Utf16ToUtf8(WideTextView(request.log)); }
inline std::string OutOf(const WMI_Interface& request) { return Utf16ToUtf8(WideTextView(request.outParameters)); }

// The texts of a record's result list, in the list's order.
inline std::vector<std::string> ResultsOf(const WMI_Interface& request) {
  std::vector<std::string> texts;
  for (const ResultNode* node = request.results; node != nullptr; node = node->next) texts.emplace_back(node->text);
  return texts;
}

// Runs `body` on a fresh thread, whose COM state starts empty.
template <typename Body>
void OnNewThread(Body body) {
  std::thread thread(body);
  thread.join();
}

class WmiRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeSecurity(); }

  void SetUp() override {
    provider_ = std::make_shared<MemoryWmiProvider>();
    provider_->AddInstance("root\\cimv2", Instance("Win32_Service", {{"Name", WmiValue::Text("Alpha")},
                                                                     {"State", WmiValue::Text("Running")}}));
    provider_->AddInstance("root\\cimv2", Instance("Win32_Service", {{"Name", WmiValue::Text("Beta")},
                                                                     {"State", WmiValue::Text("Stopped")}}));
    provider_->AddInstance("root\\cimv2", Instance("Win32_Service", {{"Name", WmiValue::Text("Gamma")},
                                                                     {"State", WmiValue::Text("Running")}}));
    provider_->AddInstance("root\\cimv2", Instance("Win32_Process", {{"Name", WmiValue::Text("init")},
                                                                     {"Handle", WmiValue::Text("1")},
                                                                     {"ProcessId", WmiValue::Signed(1)}}));
    provider_->SetMethodAnswer("Win32_BaseService", "Create", ReturnValue(0));
    provider_->SetMethodAnswer("Win32_BaseService", "StartService", ReturnValue(10));
    provider_->SetMethodAnswer("Win32_Process", "Create", ReturnValue(0));
    SetWmiLocatorForTesting(provider_);
  }
  void TearDown() override { SetWmiLocatorForTesting(nullptr); }

  std::shared_ptr<MemoryWmiProvider> provider_;
};

}  // namespace qv::test
