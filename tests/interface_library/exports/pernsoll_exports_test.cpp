// The exports of the real libpernsoll.so, bound through the binder as the
// programs bind them.
#include <elf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

const std::string kLibrary = QV_PERNSOLL_PATH;

InterfaceLibraryLocation Library() {
  InterfaceLibraryLocation where;
  where.fileName = kLibrary;
  return where;
}

// The names a shared object exports: defined global or weak symbols of its
// dynamic symbol table.
std::set<std::string> ExportedNames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  const auto section = [&](size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, image.data() + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  if (header.e_shoff + size_t{header.e_shnum} * sizeof(Elf64_Shdr) > image.size()) return names;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strings = section(symbols.sh_link);
    for (size_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + symbols.sh_offset + k * sizeof(Elf64_Sym), sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      names.insert(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

TEST(PernsollExports, TheTwelveNamesAndNothingElse) {
  const std::set<std::string> expected = {"LaunchWMIControl", "QueryWMI", "CleanMemory", "InterfaceAudit",
                                          "InterfaceCleanAudit", "OpenLDAPObject", "CloseLDAP", "SearchLDAP",
                                          "GetPerson", "SetPerson", "DialogType", "ModifyACL"};
  EXPECT_EQ(ExportedNames(kLibrary), expected);
}

// The WMI group bound from the real library, for one test.
class WmiExports : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = BindWmiInterface(&launch_, &query_, &clean_, Library());
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override { EXPECT_EQ(UnbindWmiInterface(handle_), 1); }

  LibraryHandle handle_ = nullptr;
  LaunchWMIControlFn launch_ = nullptr;
  QueryWMIFn query_ = nullptr;
  CleanMemoryFn clean_ = nullptr;
};

TEST_F(WmiExports, CleanMemoryOfAZeroFilledRecordChangesNothing) {
  WMI_Interface request{};
  const WMI_Interface before{};
  EXPECT_EQ(clean_(&request, 1, 1), 1);
  EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
  EXPECT_EQ(clean_(nullptr, 1, 1), 1);
}

TEST_F(WmiExports, AccessText) {
  const std::u16string exact(kAccessText);
  const std::u16string longer = exact + u"0";
  struct Case {
    const char16_t* text;
    int32_t answer;
  };
  // Accepted, the request goes on to its operation: 99 does not exist.
  for (const Case c : {Case{nullptr, -2}, Case{u"", -1}, Case{longer.c_str(), -1}, Case{exact.c_str(), -1}}) {
    WMI_Interface request{};
    request.accessText = c.text;
    request.operation = 99;
    request.logging = 1;
    EXPECT_EQ(launch_(&request), c.answer);
    const bool accepted = c.text == exact.c_str();
    EXPECT_EQ((request.state & kStateAccessAccepted) != 0, accepted);
    EXPECT_EQ(Utf16ToUtf8(WideTextView(request.log)), accepted ? "" : "Error: Init failure\r\n");
    EXPECT_EQ(clean_(&request, 1, 1), 1);
    EXPECT_EQ(request.log, nullptr);
  }
  EXPECT_EQ(launch_(nullptr), -2);
}

// No test leaves the machine: this host answers as unreachable at once.
constexpr char16_t kUnreachable[] = u"\\\\pc-unreachable.invalid\\root\\cimv2";

TEST_F(WmiExports, CountsAndLimitsAreCheckedBeforeAnythingConnects) {
  const std::u16string ns1025 = u"\\\\" + std::u16string(1025 - 13, u'h') + u"\\root\\cimv2";
  struct Case {
    int32_t operation;
    int32_t count;
    const char16_t* ns;
    int32_t answer;
  };
  const Case cases[] = {{15, 4, kUnreachable, -3},    {15, 6, kUnreachable, -3},   {20, 3, kUnreachable, -4},
                        {20, 0, kUnreachable, -4},    {15, 5, ns1025.c_str(), -5}, {20, 4, ns1025.c_str(), -5},
                        {20, 26, kUnreachable, -5}};
  for (const Case& c : cases) {
    std::vector<Variant> values(static_cast<size_t>(c.count), Variant{});
    WMI_Interface request{};
    request.accessText = kAccessText;
    request.operation = c.operation;
    request.valueCount = c.count;
    request.values = values.data();
    request.queryOrPath = u"/opt/quorvantis/bin/engine";
    request.namespacePath = c.ns;
    request.logging = 1;
    EXPECT_EQ(launch_(&request), c.answer) << c.operation << "/" << c.count;
    EXPECT_EQ(Utf16ToUtf8(WideTextView(request.log)).find("CreateWMIConnection"), std::string::npos);
    EXPECT_EQ(request.values, values.data()) << "the caller's values stay the caller's";
    EXPECT_EQ(clean_(&request, 1, 1), 1);
  }
}

TEST_F(WmiExports, AMethodOnAnUnreachableMachineAnswersOneAndKeepsItsFailure) {
  test::TempHome home;
  std::thread([this] {
    Variant values[4] = {};
    MakeVariantText(values[0], u"StartService");
    MakeVariantText(values[1], u"Win32_BaseService");
    MakeVariantText(values[2], u"Win32_BaseService.Name=\"Spooler\"");
    WMI_Interface request{};
    request.accessText = kAccessText;
    request.operation = 20;
    request.valueCount = 4;
    request.values = values;
    request.namespacePath = kUnreachable;
    request.logging = 1;
    EXPECT_EQ(launch_(&request), 1);
    EXPECT_EQ(request.result, static_cast<int32_t>(0x800706BAu));
    const std::string log = Utf16ToUtf8(WideTextView(request.log));
    EXPECT_EQ(log.rfind("Create\r\nCreateWMIConnection\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("The RPC server is unavailable.: -2147023174\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Could not create WMI connection\r\n"), std::string::npos) << log;
    EXPECT_EQ(request.state & (kStateConnected | kStateComInitialised), 0u);
    EXPECT_EQ(request.locator, nullptr);
    EXPECT_EQ(request.outParameters, nullptr);
    EXPECT_EQ(clean_(&request, 1, 1), 1);
    for (Variant& value : values) VariantClear(value);
  }).join();
}

TEST_F(WmiExports, QueryWmiAnswersAnUnreachableMachinesFailure) {
  test::TempHome home;
  std::thread([this] {
    WMI_Interface request{};
    request.queryKind = 1;
    request.queryOrPath = u"SELECT Caption FROM Win32_OperatingSystem";
    request.namespacePath = kUnreachable;
    EXPECT_EQ(query_(&request), static_cast<int32_t>(0x800706BAu));
    EXPECT_EQ(request.result, static_cast<int32_t>(0x800706BAu));
    EXPECT_EQ(request.results, nullptr);
    EXPECT_NE(Utf16ToUtf8(WideTextView(request.log)).find("pc-unreachable.invalid"), std::string::npos);
    EXPECT_NE(request.session, nullptr);
    EXPECT_EQ(clean_(&request, 1, 1), 1);
    EXPECT_EQ(request.session, nullptr);
    EXPECT_EQ(request.log, nullptr);
  }).join();
  EXPECT_EQ(query_(nullptr), -1);
}

TEST_F(WmiExports, ThreadsRunTheirOwnRecordsAtOnce) {
  test::TempHome home;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        Variant values[4] = {};
        MakeVariantText(values[0], u"StopService");
        MakeVariantText(values[1], u"Win32_BaseService");
        MakeVariantText(values[2], u"Win32_BaseService.Name=\"x\"");
        WMI_Interface method{};
        method.accessText = kAccessText;
        method.apartmentThreaded = static_cast<uint8_t>(t % 2);
        method.operation = 20;
        method.valueCount = 4;
        method.values = values;
        method.namespacePath = kUnreachable;
        WMI_Interface query{};
        query.apartmentThreaded = method.apartmentThreaded;
        query.queryOrPath = u"Win32_Service";
        query.namespacePath = kUnreachable;
        if (launch_(&method) != 1 || method.result != static_cast<int32_t>(0x800706BAu)) ++failures;
        if (query_(&query) != static_cast<int32_t>(0x800706BAu)) ++failures;
        if (clean_(&method, 1, 1) != 1 || clean_(&query, 1, 1) != 1) ++failures;
        if ((method.state & ~kStateAccessAccepted) != 0 || query.session != nullptr) ++failures;
        for (Variant& value : values) VariantClear(value);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(WmiExports, ComStaysWithTheThreadUntilCleanMemory) {
  std::thread([this] {
    WMI_Interface first{};
    first.accessText = kAccessText;
    first.operation = 99;
    ASSERT_EQ(launch_(&first), -1);
    ASSERT_NE(first.state & kStateComInitialised, 0u);
    // The thread is multi-threaded now: an apartment-threaded record fails.
    WMI_Interface second{};
    second.accessText = kAccessText;
    second.apartmentThreaded = 1;
    second.logging = 1;
    EXPECT_EQ(launch_(&second), -1);
    EXPECT_EQ(second.result, static_cast<int32_t>(0x80010106u));
    EXPECT_EQ(Utf16ToUtf8(WideTextView(second.log)),
              "Cannot change thread mode after it is set.: -2147417850\r\nError: Init failure\r\n");
    EXPECT_EQ(clean_(&second, 1, 1), 1);
    // Once the first record is cleaned up, the thread is free again.
    EXPECT_EQ(clean_(&first, 1, 1), 1);
    EXPECT_EQ(first.state & kStateComInitialised, 0u);
    second.operation = 99;
    EXPECT_EQ(launch_(&second), -1);
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(clean_(&second, 1, 1), 1);
  }).join();
}

TEST_F(WmiExports, CleanMemoryFreesTheCallersHandedOverValues) {
  // Built with the header's functions on this side, freed by the library.
  auto* values = static_cast<Variant*>(std::calloc(6, sizeof(Variant)));
  ASSERT_NE(values, nullptr);
  ASSERT_TRUE(MakeVariantText(values[0], u"Create"));
  ASSERT_TRUE(MakeVariantText(values[1], u"Win32_Process"));
  values[3] = VariantOfInt32(0);
  ASSERT_TRUE(MakeVariantText(values[4], u"CommandLine"));
  const Variant parts[] = {VariantOfInt32(1), VariantOfBool(true), values[0]};
  ASSERT_TRUE(MakeVariantArray(values[5], parts));
  WMI_Interface request{};
  request.values = values;
  request.valueCount = 6;
  request.queryOrPath = AllocWideText(u"SELECT Name FROM Win32_Service");
  request.ownership = kOwnsValues | kOwnsQueryText;
  EXPECT_EQ(clean_(&request, 0, 0), 1);
  EXPECT_EQ(request.values, nullptr);
  EXPECT_EQ(request.valueCount, 0);
  EXPECT_EQ(request.queryOrPath, nullptr);
  EXPECT_EQ(request.ownership, 0u);
}

// No window opens a directory picker and the library registers no chooser
// (nor exports a way to register one): through the export every kind
// answers "cancelled", each with what it does to the output buffer.
TEST(PernsollExports, DialogTypeAnswersEveryKindCancelled) {
  test::TempHome home;
  ASSERT_EQ(BindDirectoryInterface(Library()), 1);
  OpenLDAPObjectFn open = nullptr;
  SearchLDAPFn search = nullptr;
  GetPersonFn getPerson = nullptr;
  SetPersonFn setPerson = nullptr;
  DialogTypeFn dialog = nullptr;
  GetDirectoryEntryPoints(&open, &search, &getPerson, &setPerson, &dialog);
  ASSERT_NE(dialog, nullptr);
  char16_t out[1024] = u"before";
  const std::u16string before = u"before";
  EXPECT_EQ(dialog(0, out), -1) << "domain tree browser";
  EXPECT_EQ(std::u16string(out), before);
  EXPECT_EQ(dialog(1, out), 2) << "container browser";
  EXPECT_EQ(std::u16string(out), before);
  EXPECT_EQ(dialog(3, out), -1) << "no such kind";
  EXPECT_EQ(std::u16string(out), before);
  EXPECT_EQ(dialog(2, out), -1) << "object picker";
  EXPECT_EQ(out[0], u'\0');
  EXPECT_EQ(ExportedNames(kLibrary).count("_ZN2qv24RegisterDirectoryChooserEPNS_16DirectoryChooserE"), 0u);
  EXPECT_EQ(UnbindDirectoryInterface(), 1);
}

TEST(PernsollExports, DirectoryAndAclAnswerFailureAuditChecksItsRecord) {
  // The domain's directory cannot be reached (nothing listens there).
  test::TempHome home;
  test::ScopedVariable uri("QUORVANTIS_LDAP_URI", "ldap://127.0.0.1:" + std::to_string(test::UnusedLoopbackTcpPort()));
  ASSERT_EQ(BindDirectoryInterface(Library()), 1);
  OpenLDAPObjectFn open = nullptr;
  SearchLDAPFn search = nullptr;
  GetPersonFn getPerson = nullptr;
  SetPersonFn setPerson = nullptr;
  DialogTypeFn dialog = nullptr;
  GetDirectoryEntryPoints(&open, &search, &getPerson, &setPerson, &dialog);
  char16_t path[1024] = {};
  LDAP_UserData person{};
  LDAP_Structure record{};
  record.person = &person;
  EXPECT_EQ(open(0, path, 3, 0, u"example.test", nullptr, nullptr), -1);
  EXPECT_EQ(path[0], u'\0');
  EXPECT_EQ(search(0, u"(sAMAccountName=x)", &record), -1);
  EXPECT_EQ(getPerson(&record), -1);
  EXPECT_EQ(setPerson(&record, u"user", u"CN=x"), -1);
  EXPECT_EQ(dialog(1, path), 2) << "no chooser: cancelled";
  EXPECT_EQ(record.resultText, nullptr);
  EXPECT_EQ(CloseDirectoryConnection(), 1);
  EXPECT_EQ(UnbindDirectoryInterface(), 1);

  InterfaceAuditFn audit = nullptr;
  InterfaceCleanAuditFn cleanAudit = nullptr;
  LibraryHandle auditHandle = BindAuditInterface(&audit, &cleanAudit, Library());
  ASSERT_NE(auditHandle, nullptr);
  WMI_AuditInterface request{};
  EXPECT_EQ(audit(nullptr), -10);
  EXPECT_EQ(cleanAudit(nullptr), -10);
  EXPECT_EQ(cleanAudit(&request), 1) << "an idle record";
  int busy = 0;
  request.session = &busy;
  EXPECT_EQ(audit(&request), -11) << "the record still holds an audit";
  EXPECT_EQ(request.session, &busy);
  EXPECT_EQ(UnbindAuditInterface(auditHandle), 1);

  ModifyACLFn modifyAcl = nullptr;
  LibraryHandle aclHandle = BindAclInterface(&modifyAcl, Library());
  ASSERT_NE(aclHandle, nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(modifyAcl(u"another-server", "root"), 13);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("ModifyACL"), std::string::npos);
  EXPECT_EQ(UnbindAclInterface(aclHandle), 1);
}

}  // namespace
}  // namespace qv
