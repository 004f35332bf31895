// InterfaceAudit and InterfaceCleanAudit in the process: the record's
// states and codes (-10, -11, -1 of both kinds, -100, -200), the run's
// order, progress and switches, and the system collectors' rules, over an
// in-memory machine behind a provider that records each query (with the
// progress it met) and injects faults.
#include "interface_library/audit/audit_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/records/audit_records.h"
#include "interface_library/requests/com_state.h"
#include "interface_library/providers/wmi_locator.h"
#include "tests/interface_library/requests/wmi_request_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {
namespace {

// Wraps a provider: records every query with the audit's progress at that
// moment, and throws std::bad_alloc on connecting or on reading a class.
class RecordingProvider : public WmiProvider {
 public:
  struct Query {
    std::string text;
    int32_t progress;
  };
  struct Shared {
    std::vector<Query> queries;
    const WMI_AuditInterface* audit = nullptr;
    bool throwOnConnect = false;
    std::string throwInClass;
  };

  explicit RecordingProvider(std::shared_ptr<WmiProvider> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  HResult ConnectServer(std::string_view path, const std::optional<std::string>& user,
                        const std::optional<std::string>& password, std::int32_t flags,
                        std::unique_ptr<WmiConnection>& connection, std::string& detail) override {
    if (shared->throwOnConnect) throw std::bad_alloc();
    std::unique_ptr<WmiConnection> inner;
    const HResult hr = inner_->ConnectServer(path, user, password, flags, inner, detail);
    if (hr == 0) connection = std::make_unique<Connection>(std::move(inner), shared);
    return hr;
  }

 private:
  class Enumerator : public WmiEnumerator {
   public:
    Enumerator(std::unique_ptr<WmiEnumerator> inner, bool throws) : inner_(std::move(inner)), throws_(throws) {}
    HResult Next(WmiObject& object) override {
      if (throws_) throw std::bad_alloc();
      return inner_->Next(object);
    }

   private:
    std::unique_ptr<WmiEnumerator> inner_;
    bool throws_;
  };

  class Connection : public WmiConnection {
   public:
    Connection(std::unique_ptr<WmiConnection> inner, std::shared_ptr<Shared> shared)
        : inner_(std::move(inner)), shared_(std::move(shared)) {}
    HResult SetCallSecurity(const WmiIdentity* identity) override { return inner_->SetCallSecurity(identity); }
    HResult ExecQuery(std::string_view language, std::string_view query, std::int32_t flags,
                      std::unique_ptr<WmiEnumerator>& enumerator) override {
      Record(query);
      const HResult hr = inner_->ExecQuery(language, query, flags, enumerator);
      if (hr != 0) Fail(hr, inner_->FailureDetail());
      return hr;
    }
    HResult CreateInstanceEnum(std::string_view className, std::int32_t flags,
                               std::unique_ptr<WmiEnumerator>& enumerator) override {
      Record(className);
      std::unique_ptr<WmiEnumerator> inner;
      const HResult hr = inner_->CreateInstanceEnum(className, flags, inner);
      if (hr == 0) enumerator = std::make_unique<Enumerator>(std::move(inner), className == shared_->throwInClass);
      return hr;
    }
    HResult GetObject(std::string_view className, WmiClassDefinition& definition) override {
      return inner_->GetObject(className, definition);
    }
    HResult ExecMethod(std::string_view path, std::string_view method, const WmiObject* in, WmiObject& out) override {
      return inner_->ExecMethod(path, method, in, out);
    }

   private:
    void Record(std::string_view text) {
      const int32_t progress = shared_->audit != nullptr && shared_->audit->result != nullptr
                                   ? shared_->audit->result->progress
                                   : -1;
      shared_->queries.push_back({std::string(text), progress});
    }
    std::unique_ptr<WmiConnection> inner_;
    std::shared_ptr<Shared> shared_;
  };

  std::shared_ptr<WmiProvider> inner_;
};

std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }
std::string ResultTextOf(const WMI_AuditInterface& audit) { return Utf16ToUtf8(WideTextView(audit.resultText)); }

class AuditRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeSecurity(); }

  void SetUp() override {
    machine_ = std::make_shared<MemoryWmiProvider>();
    recorder_ = std::make_shared<RecordingProvider>(machine_);
    SetWmiLocatorForTesting(recorder_);
  }
  void TearDown() override {
    EXPECT_EQ(InterfaceCleanAuditRequest(&audit_), 1);
    SetWmiLocatorForTesting(nullptr);
  }

  void Add(const char* className, std::initializer_list<std::pair<const char*, WmiValue>> values,
           std::string_view listedClass = {}) {
    machine_->AddInstance("root\\cimv2", Instance(className, values), listedClass);
  }

  int32_t Audit() {
    recorder_->shared->audit = &audit_;
    return InterfaceAuditRequest(&audit_);
  }
  std::vector<std::string> QueryTexts() const {
    std::vector<std::string> texts;
    for (const auto& q : recorder_->shared->queries) texts.push_back(q.text);
    return texts;
  }

  std::shared_ptr<MemoryWmiProvider> machine_;
  std::shared_ptr<RecordingProvider> recorder_;
  WMI_AuditInterface audit_{};
};

TEST_F(AuditRequestTest, RecordStatesAndCleanUp) {
  EXPECT_EQ(InterfaceAuditRequest(nullptr), -10);
  EXPECT_EQ(InterfaceCleanAuditRequest(nullptr), -10);
  EXPECT_EQ(InterfaceCleanAuditRequest(&audit_), 1) << "an idle record";

  Add("Win32_OperatingSystem", {{"CSName", WmiValue::Text("SRV1")}});
  audit_.ipv4 = 0xC0A80114;
  ASSERT_EQ(Audit(), 1);
  ASSERT_NE(audit_.result, nullptr);
  EXPECT_EQ(audit_.session, nullptr);
  EXPECT_EQ(audit_.collector, nullptr);
  EXPECT_EQ(audit_.result->progress, 1000);
  EXPECT_EQ(audit_.result->ipv4, 0xC0A80114u);
  EXPECT_EQ(Text(audit_.result->computerName), "SRV1");
  const std::string text = ResultTextOf(audit_);
  EXPECT_NE(text.find("\\\\.\\root\\cimv2"), std::string::npos) << "an audit of this machine: " << text;
  EXPECT_NE(text.find("\nAudit:\nCollect.\n"), std::string::npos) << text;

  PK_WMI_Common* held = audit_.result;
  char16_t* heldText = audit_.resultText;
  EXPECT_EQ(Audit(), -11);
  EXPECT_EQ(audit_.result, held);
  EXPECT_EQ(audit_.resultText, heldText);

  EXPECT_EQ(InterfaceCleanAuditRequest(&audit_), 1);
  EXPECT_EQ(audit_.result, nullptr);
  EXPECT_EQ(audit_.resultText, nullptr);
  EXPECT_EQ(Audit(), 1) << "audited again after the clean-up";
  EXPECT_EQ(audit_.result->ipv4, 0xC0A80114u);
}

TEST_F(AuditRequestTest, ASessionThatCannotBeInitialisedFreesEverything) {
  OnNewThread([&] {
    ASSERT_EQ(CoInitializeEx(ComApartment::kApartmentThreaded), 0);
    audit_.apartmentThreaded = 0;  // the other model: COM refuses
    EXPECT_EQ(Audit(), -1);
    EXPECT_EQ(audit_.result, nullptr);
    EXPECT_EQ(audit_.resultText, nullptr);
    EXPECT_EQ(audit_.session, nullptr);
    EXPECT_EQ(audit_.collector, nullptr);
    CoUninitialize();
  });
}

TEST_F(AuditRequestTest, AnUnreachableMachineAnswersMinusOneAndKeepsItsResult) {
  machine_->SetUnreachable(true);
  audit_.target = u"far.example";
  audit_.ipv4 = 0x0A000001;
  audit_.switches[kAuditSwitchBase] = 1;
  EXPECT_EQ(Audit(), -1);
  ASSERT_NE(audit_.result, nullptr) << "kept until the clean-up";
  EXPECT_EQ(audit_.result->progress, 1000);
  EXPECT_EQ(audit_.result->ipv4, 0x0A000001u);
  EXPECT_EQ(audit_.session, nullptr);
  EXPECT_EQ(audit_.collector, nullptr);
  const std::string text = ResultTextOf(audit_);
  for (const char* name : {"Win32_PhysicalMemory", "Win32_PhysicalMemoryArray", "Win32_OperatingSystem",
                           "Win32_ComputerSystem", "Win32_ComputerSystemProduct", "Win32_Bios",
                           "Win32_BootConfiguration", "Win32_Processor"}) {
    EXPECT_NE(text.find(std::string(name) + ".\n Not connected!.\n"), std::string::npos) << name << "\n" << text;
  }
  EXPECT_NE(text.find("\nNameSpaceCimV2:\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("NameSpaceSecurityCenter"), std::string::npos) << "not opened without cimv2";
  EXPECT_TRUE(recorder_->shared->queries.empty());
}

TEST_F(AuditRequestTest, RefusedCredentialsAnswerMinusOne) {
  machine_->SetOnlyLogin("PC2\\auditor", "Recorded-2");
  Add("Win32_OperatingSystem", {{"CSName", WmiValue::Text("PC2")}});
  audit_.target = u"pc2";
  audit_.user = u"PC2\\auditor";
  audit_.password = u"wrong-secret";
  EXPECT_EQ(Audit(), -1);
  ASSERT_NE(audit_.result, nullptr);
  EXPECT_EQ(audit_.result->computerName, nullptr);
  EXPECT_EQ(ResultTextOf(audit_).find("wrong-secret"), std::string::npos) << "no password in the text";
  ASSERT_EQ(InterfaceCleanAuditRequest(&audit_), 1);

  audit_.password = u"Recorded-2";
  EXPECT_EQ(Audit(), 1);
  EXPECT_EQ(Text(audit_.result->computerName), "PC2");
  EXPECT_EQ(ResultTextOf(audit_).find("Recorded-2"), std::string::npos);
}

TEST_F(AuditRequestTest, AnExceptionWhileCreatingAnswersMinus100AndKeepsWhatWasMade) {
  recorder_->shared->throwOnConnect = true;
  EXPECT_EQ(Audit(), -100);
  EXPECT_NE(audit_.session, nullptr);
  EXPECT_NE(audit_.result, nullptr);
  EXPECT_EQ(audit_.collector, nullptr) << "its constructor threw";
  EXPECT_EQ(Audit(), -11);
  EXPECT_EQ(InterfaceCleanAuditRequest(&audit_), 1);
  EXPECT_EQ(audit_.session, nullptr);
  EXPECT_EQ(audit_.result, nullptr);
}

TEST_F(AuditRequestTest, AnExceptionDuringTheRunAnswersMinus200) {
  Add("Win32_OperatingSystem", {{"CSName", WmiValue::Text("SRV1")}});
  Add("Win32_ComputerSystem", {{"Domain", WmiValue::Text("corp")}});
  recorder_->shared->throwInClass = "Win32_ComputerSystem";
  EXPECT_EQ(Audit(), -200);
  ASSERT_NE(audit_.result, nullptr);
  EXPECT_EQ(Text(audit_.result->computerName), "SRV1") << "what was filled stays";
  EXPECT_EQ(audit_.result->domain, nullptr);
  EXPECT_EQ(audit_.session, nullptr);
  EXPECT_EQ(audit_.collector, nullptr);
  const std::string text = ResultTextOf(audit_);
  EXPECT_EQ(text.rfind("Collect.\n", 0), 0u) << "the audit log alone: " << text;
  EXPECT_NE(text.find("Win32_ComputerSystem.\n Ok.\n"), std::string::npos) << text;
}

TEST_F(AuditRequestTest, WithEverySwitchOffTheSystemClassesRunAndProgressCountsQueries) {
  Add("Win32_Processor", {{"LoadPercentage", WmiValue::Unsigned(10)}, {"SocketDesignation", WmiValue::Text("A")}});
  Add("Win32_Processor", {{"LoadPercentage", WmiValue::Unsigned(21)}, {"SocketDesignation", WmiValue::Text("B")}});
  Add("Win32_ComputerSystem", {{"UserName", WmiValue::Text("SRV1\\Admin")}});
  Add("Win32_OperatingSystem", {{"CSName", WmiValue::Text("SRV1")}});
  EXPECT_EQ(Audit(), 1);
  const std::vector<std::string> expected = {
      "Win32_PhysicalMemory", "Win32_PhysicalMemoryArray", "Win32_OperatingSystem", "Win32_ComputerSystem",
      "Win32_ComputerSystemProduct", "Win32_Bios", "Win32_BootConfiguration", "Win32_Processor",
      "SELECT AccountType, Description, FullName, PasswordChangeable, PasswordExpires, PasswordRequired FROM "
      "Win32_useraccount where localaccount = 1 and name = 'admin'"};
  EXPECT_EQ(QueryTexts(), expected);
  const auto& queries = recorder_->shared->queries;
  for (size_t i = 0; i + 1 < queries.size(); ++i) EXPECT_EQ(queries[i].progress, static_cast<int32_t>(i + 1)) << queries[i].text;
  EXPECT_EQ(queries.back().progress, 801) << "the account query runs after checkpoint 800";
  EXPECT_EQ(audit_.result->processors, nullptr) << "switch 0 off frees the processor list";
  EXPECT_EQ(audit_.result->averageLoad, 15u);
  EXPECT_EQ(audit_.result->processorCount, 0u) << "sockets only with the base audit";
  EXPECT_EQ(audit_.result->progress, 1000);
}

TEST_F(AuditRequestTest, ProcessorsSocketsCachesAndFlag14) {
  // No logical count reported, two processors "CPU 10" and "CPU 1", four
  // cache rows of which two have size 0, one answers no size.
  Add("Win32_ComputerSystem", {{"NumberOfProcessors", WmiValue::Unsigned(2)}});
  Add("Win32_Processor", {{"SocketDesignation", WmiValue::Text("CPU 10")},
                          {"CurrentClockSpeed", WmiValue::Unsigned(2400)},
                          {"ExtClock", WmiValue::Unsigned(20000)},
                          {"Stepping", WmiValue::Text("9")}});
  Add("Win32_Processor", {{"SocketDesignation", WmiValue::Text("CPU 1")},
                          {"CurrentClockSpeed", WmiValue::Unsigned(30000)},
                          {"ExtClock", WmiValue::Unsigned(20000)}});
  Add("Win32_Processor", {{"SocketDesignation", WmiValue::Text("CPU 1")}, {"ExtClock", WmiValue::Unsigned(133)}});
  Add("Win32_CacheMemory", {{"InstalledSize", WmiValue::Unsigned(256)}, {"Level", WmiValue::Unsigned(3)}}, "CIM_CacheMemory");
  Add("Win32_CacheMemory", {{"InstalledSize", WmiValue::Unsigned(0)}}, "CIM_CacheMemory");
  Add("Win32_CacheMemory", {{"InstalledSize", WmiValue::Unsigned(0)}}, "CIM_CacheMemory");
  Add("Win32_CacheMemory", {{"Level", WmiValue::Unsigned(4)}}, "CIM_CacheMemory");
  audit_.switches[kAuditSwitchBase] = 1;
  audit_.switches[kAuditSwitchServer] = 1;  // keeps the cache list
  ASSERT_EQ(Audit(), 1);
  const PK_WMI_Common& r = *audit_.result;
  EXPECT_EQ(r.processorCount, (2u << 16) | 3u) << "three rows (no logical count), two whole designations";
  const PK_WMI_CPU* third = r.processors;
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->extClock, 133);
  EXPECT_EQ(third->next->extClock, 20000) << "not above the current clock of 30000";
  EXPECT_EQ(third->next->next->extClock, 19) << "20000 shifted right by 10";
  EXPECT_EQ(third->next->next->stepping, 9);
  EXPECT_EQ(r.cacheSizeKB, 256u);
  int caches = 0;
  for (const PK_WMI_CacheData* c = r.cacheList; c != nullptr; c = c->next) ++caches;
  EXPECT_EQ(caches, 2) << "zero-size rows are not kept";
  EXPECT_EQ(r.cacheList->installedSize, 0xFFFF) << "a row without a size is kept";
  EXPECT_NE(r.presence & (1u << 14), 0u) << "4 rows >= 2 x 2 zero rows, more than one processor";
}

TEST_F(AuditRequestTest, Flag14FromTheLogicalCountAndTheCacheListFreedWithoutServerAudit) {
  Add("Win32_ComputerSystem", {{"NumberOfProcessors", WmiValue::Unsigned(1)},
                               {"NumberOfLogicalProcessors", WmiValue::Unsigned(4)},
                               {"SystemType", WmiValue::Text("x64-based PC")}});
  Add("Win32_CacheMemory", {{"InstalledSize", WmiValue::Unsigned(256)}}, "CIM_CacheMemory");
  Add("Win32_Processor", {{"SocketDesignation", WmiValue::Text("U3E1")}});
  audit_.switches[kAuditSwitchBase] = 1;
  ASSERT_EQ(Audit(), 1);
  EXPECT_NE(audit_.result->presence & (1u << 14), 0u);
  EXPECT_EQ(audit_.result->processorCount, (1u << 16) | 1u);
  EXPECT_EQ(audit_.result->logicalProcessorCount, 4u);
  EXPECT_EQ(audit_.result->cacheList, nullptr);
  EXPECT_EQ(audit_.result->cacheSizeKB, 256u);
  EXPECT_EQ(audit_.result->edition, 0x4) << "64-bit without an SKU";
  EXPECT_NE(audit_.result->processors, nullptr);
}

TEST_F(AuditRequestTest, OperatingSystemRules) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, WmiValue>> os;
    uint32_t version;
    uint16_t edition;
    uint16_t productType;
  };
  const Case cases[] = {
      {"7 SP1", {{"Version", WmiValue::Text("6.1.7601")}, {"ServicePackMajorVersion", WmiValue::Unsigned(1)},
                 {"ServicePackMinorVersion", WmiValue::Unsigned(0)}}, 0x06010100, 0, 0},
      {"XP SP2 from CSDVersion", {{"Version", WmiValue::Text("5.1.2600")}, {"CSDVersion", WmiValue::Text("Service Pack 2")}},
       0x05010200, 0, 0},
      {"a blank CSDVersion", {{"Version", WmiValue::Text("5.1.2600")}, {"CSDVersion", WmiValue::Text("   ")}}, 0x05010000, 0, 0},
      {"SKU 48", {{"ProductType", WmiValue::Unsigned(3)}, {"OperatingSystemSKU", WmiValue::Unsigned(48)}}, 0, 0x8030, 3},
      {"SKU 4", {{"ProductType", WmiValue::Unsigned(3)}, {"OperatingSystemSKU", WmiValue::Unsigned(4)}}, 0, 0x8004, 1},
      {"suite 0x8000", {{"ProductType", WmiValue::Unsigned(1)}, {"OSProductSuite", WmiValue::Unsigned(0x8000)}}, 0, 0x800, 3},
      {"suite 0x0100", {{"ProductType", WmiValue::Unsigned(2)}, {"OSProductSuite", WmiValue::Unsigned(0x0100)}}, 0, 0, 2},
      {"suite 0x2000 and R2", {{"OSProductSuite", WmiValue::Unsigned(0x2010)}, {"OtherTypeDescription", WmiValue::Text("R2")}},
       0, 0x2110, 0},
      {"Advanced Server", {{"Caption", WmiValue::Text("Windows 2000 Advanced Server")}}, 0, 0x2, 3},
      {"Datacenter", {{"Caption", WmiValue::Text("Windows Server 2003 Datacenter Edition")}}, 0, 0x80, 3},
      {"Server", {{"Caption", WmiValue::Text("Windows Server 2003")}}, 0, 0, 3},
      {"Professional", {{"Caption", WmiValue::Text("Windows XP Professional")}}, 0, 0x20, 1},
      {"SKU 7 with a server caption",
       {{"OperatingSystemSKU", WmiValue::Unsigned(7)}, {"Caption", WmiValue::Text("Windows Server 2008 Standard")}}, 0,
       0x8007, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    machine_->AddInstance("root\\cimv2", [&] {
      WmiObject os = WmiSchema::Standard().Find("Win32_OperatingSystem")->SpawnInstance();
      for (const auto& [name, value] : c.os) EXPECT_EQ(os.Put(name, value), 0) << name;
      return os;
    }());
    ASSERT_EQ(Audit(), 1) << c.what;
    EXPECT_EQ(audit_.result->osVersion, c.version) << c.what;
    EXPECT_EQ(audit_.result->edition, c.edition) << c.what;
    EXPECT_EQ(audit_.result->productType, c.productType) << c.what;
    ASSERT_EQ(InterfaceCleanAuditRequest(&audit_), 1);
    SetWmiLocatorForTesting(nullptr);
  }
}

TEST_F(AuditRequestTest, OperatingSystemValuesAndTypesTheTablesDoNotTake) {
  WmiObject os = WmiSchema::Standard().Find("Win32_OperatingSystem")->SpawnInstance();
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, WmiValue>>{
           {"FreePhysicalMemory", WmiValue::Unsigned(9214360)},
           {"InstallDate", WmiValue::Text("20220415103012.000000+120")},
           {"TotalVirtualMemorySize", WmiValue::Unsigned(19147792)},
           {"TotalVisibleMemorySize", WmiValue::Unsigned(16657424)},
           {"BuildNumber", WmiValue::Text("19045")},
           {"DataExecutionPrevention_Available", WmiValue::Boolean(true)},
           {"DataExecutionPrevention_32BitApplications", WmiValue::Boolean(true)},
           {"DataExecutionPrevention_Drivers", WmiValue::Boolean(false)},
           {"PAEEnabled", WmiValue::Boolean(true)},
           {"NumberOfUsers", WmiValue::Unsigned(2)},
           {"SystemDirectory", WmiValue::Text("  C:\\WINDOWS\\system32")},
           {"Description", WmiValue::Text("   ")}}) {
    ASSERT_EQ(os.Put(name, value), 0) << name;
  }
  // A value of another type than the collector takes is skipped.
  os.Add(WmiProperty{"OSLanguage", CimType::kString, false, WmiValue::Text("1031")});
  os.Add(WmiProperty{"NumberOfUsers", CimType::kString, false, WmiValue::Text("7")});
  machine_->AddInstance("root\\cimv2", os);
  ASSERT_EQ(Audit(), 1);
  const PK_WMI_Common& r = *audit_.result;
  EXPECT_EQ(r.freePhysicalMemoryMB, 8998u);
  EXPECT_EQ(r.installDate, 20220415u);
  EXPECT_EQ(r.totalVirtualMemoryMB, 18699u);
  EXPECT_EQ(r.physicalMemoryMB, 16267u) << "no module reported a capacity";
  EXPECT_EQ(r.buildNumber, 19045);
  EXPECT_EQ(r.dataExecutionPrevention, 0x5);
  EXPECT_EQ(r.presence, 1u << 15);
  EXPECT_EQ(r.numberOfUsers, 0u) << "a text where an integer is taken";
  EXPECT_EQ(r.osLanguage, 0);
  EXPECT_EQ(Text(r.systemDirectory), "C:\\WINDOWS\\system32");
  EXPECT_EQ(r.osDescription, nullptr) << "all blank";
}

TEST_F(AuditRequestTest, TheLocalAccountRule) {
  struct Case {
    const char* user;
    const char* computer;
    bool lookup;
    const char* storedUser;
    const char* query;
  };
  const Case cases[] = {
      {"CORP\\Admin", "ADMIN-PC", false, "corp\\admin", nullptr},
      {"PC1\\Admin", "PC1", true, "pc1\\admin", "name = 'admin'"},
      {"PC1\\o'brien", "PC1", true, "pc1\\o'brien", "name = 'o\\'brien'"},
      {"PC1", "PC1", false, "pc1", nullptr},  // no backslash: no query
  };
  for (const Case& c : cases) {
    SetUp();
    Add("Win32_ComputerSystem", {{"UserName", WmiValue::Text(c.user)}});
    Add("Win32_OperatingSystem", {{"CSName", WmiValue::Text(c.computer)}});
    Add("Win32_UserAccount", {{"Name", WmiValue::Text("admin")}, {"LocalAccount", WmiValue::Boolean(true)},
                              {"AccountType", WmiValue::Unsigned(512)}, {"FullName", WmiValue::Text("Ann Admin")},
                              {"Description", WmiValue::Text(" Local admin")},
                              {"PasswordChangeable", WmiValue::Boolean(true)},
                              {"PasswordExpires", WmiValue::Boolean(false)},
                              {"PasswordRequired", WmiValue::Boolean(true)}});
    ASSERT_EQ(Audit(), 1) << c.user;
    const PK_WMI_Common& r = *audit_.result;
    EXPECT_EQ(Text(r.userName), c.storedUser);
    const std::string last = QueryTexts().back();
    if (c.query != nullptr) {
      EXPECT_NE(last.find(c.query), std::string::npos) << last;
    } else {
      EXPECT_EQ(last.find("Win32_useraccount"), std::string::npos) << c.user;
    }
    if (std::string(c.user) == "PC1\\Admin") {
      EXPECT_EQ(Text(r.computerName), "pc1");
      EXPECT_EQ(r.accountType, 512u);
      EXPECT_EQ(r.normalAccount, 1);
      EXPECT_EQ(Utf16ToUtf8(WideTextView(r.accountFullName)), "Ann Admin");
      EXPECT_EQ(Utf16ToUtf8(WideTextView(r.accountDescription)), "Local admin");
      EXPECT_EQ(r.passwordChangeable, 1);
      EXPECT_EQ(r.passwordExpires, 0);
      EXPECT_EQ(r.passwordRequired, 1);
    } else {
      EXPECT_EQ(r.accountType, 0u);
      EXPECT_EQ(r.accountFullName, nullptr);
    }
    ASSERT_EQ(InterfaceCleanAuditRequest(&audit_), 1);
    SetWmiLocatorForTesting(nullptr);
  }
  SetUp();
  audit_.switches[kAuditSwitchSkipLocalAccountLookup] = 1;
  Add("Win32_ComputerSystem", {{"UserName", WmiValue::Text("PC1\\Admin")}});
  Add("Win32_OperatingSystem", {{"CSName", WmiValue::Text("PC1")}});
  ASSERT_EQ(Audit(), 1);
  EXPECT_EQ(Text(audit_.result->userName), "PC1\\Admin") << "switch 9 skips the lookup and the lowering";
}

TEST_F(AuditRequestTest, MemoryModulesAndArray) {
  Add("Win32_PhysicalMemory", {{"Capacity", WmiValue::Unsigned(8589934592)}, {"FormFactor", WmiValue::Unsigned(12)}});
  Add("Win32_PhysicalMemory", {{"Capacity", WmiValue::Unsigned(4294967296)}});
  Add("Win32_PhysicalMemoryArray", {{"MaxCapacity", WmiValue::Unsigned(33554432)}, {"MemoryDevices", WmiValue::Unsigned(4)}});
  Add("Win32_OperatingSystem", {{"TotalVisibleMemorySize", WmiValue::Unsigned(16657424)}});
  ASSERT_EQ(Audit(), 1);
  const PK_WMI_Common& r = *audit_.result;
  EXPECT_EQ(r.memoryModuleCount, 2u);
  EXPECT_EQ(r.physicalMemoryMB, 12288u) << "the module sum wins over the visible size";
  EXPECT_EQ(r.maxMemoryCapacityMB, 32768u);
  EXPECT_EQ(r.memorySlots, 4);
  ASSERT_NE(r.memoryBlocks, nullptr);
  EXPECT_EQ(r.memoryBlocks->capacity, 4096u) << "the last row at the head";
  EXPECT_EQ(r.memoryBlocks->formFactor, 0xFFFF);
  EXPECT_EQ(r.memoryBlocks->next->formFactor, 12);
}

}  // namespace
}  // namespace qv::test
