#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/connectors/interface_binder.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

InterfaceLibraryLocation At(const std::filesystem::path& library) {
  InterfaceLibraryLocation where;
  where.fileName = library.filename().string();
  where.folders = {library.parent_path()};
  return where;
}

const std::filesystem::path kFull = QV_TEST_INTERFACE_FULL_PATH;
const std::filesystem::path kPartial = QV_TEST_INTERFACE_PARTIAL_PATH;

TEST(Binder, DefaultPlacesAreTheProgramFolderThenTheInstallLibraryFolder) {
  const auto where = InterfaceLibraryLocation::Default();
  EXPECT_EQ(where.fileName, "libpernsoll.so");
  ASSERT_EQ(where.folders.size(), 2u);
  EXPECT_TRUE(where.folders[0].is_absolute());
  EXPECT_EQ(where.folders[1].filename(), "quorvantis");
  EXPECT_EQ(where.folders[1].parent_path().filename(), "lib");
}

TEST(Binder, LibraryIsFoundInTheFirstFolderThatHasIt) {
  test::TempFolder empty;
  InterfaceLibraryLocation where = At(kFull);
  where.folders.insert(where.folders.begin(), empty.Path());
  where.folders.insert(where.folders.begin(), "relative/folder");  // never used
  ASSERT_EQ(BindDirectoryInterface(where), 1);
  EXPECT_EQ(UnbindDirectoryInterface(), 1);
  // A bare name never goes through the loader's search path.
  InterfaceLibraryLocation nowhere;
  nowhere.fileName = "libc.so.6";
  EXPECT_EQ(BindDirectoryInterface(nowhere), -2);
  // An absolute file name is used as it stands; a relative one never.
  InterfaceLibraryLocation direct;
  direct.fileName = kFull.string();
  EXPECT_EQ(BindDirectoryInterface(direct), 1);
  EXPECT_EQ(UnbindDirectoryInterface(), 1);
  direct.fileName = "./" + kFull.filename().string();
  EXPECT_EQ(BindDirectoryInterface(direct), -2);
}

TEST(Binder, DirectoryGroup) {
  InterfaceLibraryLocation missing;
  missing.fileName = "libpernsoll-absent.so";
  missing.folders = {std::filesystem::temp_directory_path()};
  EXPECT_EQ(BindDirectoryInterface(missing), -2);
  EXPECT_EQ(CloseDirectoryConnection(), -1);
  EXPECT_EQ(UnbindDirectoryInterface(), -1);

  // Lacks SetPerson and DialogType: two missing, nothing left bound.
  EXPECT_EQ(BindDirectoryInterface(At(kPartial)), -2);
  OpenLDAPObjectFn open = nullptr;
  SearchLDAPFn search = nullptr;
  GetPersonFn get = nullptr;
  SetPersonFn set = nullptr;
  DialogTypeFn dialog = nullptr;
  EXPECT_EQ(GetDirectoryEntryPoints(&open, &search, &get, &set, &dialog), 1);
  EXPECT_EQ(open, nullptr);
  EXPECT_EQ(search, nullptr);
  EXPECT_EQ(CloseDirectoryConnection(), -1);

  ASSERT_EQ(BindDirectoryInterface(At(kFull)), 1);
  EXPECT_EQ(GetDirectoryEntryPoints(&open, &search, &get, &set, &dialog), 1);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(search, nullptr);
  EXPECT_NE(get, nullptr);
  EXPECT_NE(set, nullptr);
  EXPECT_NE(dialog, nullptr);
  EXPECT_EQ(search(0, u"(cn=x)", nullptr), 3);
  // The stand-in counts its CloseLDAP calls; reach the loaded copy to read it.
  void* loaded = ::dlopen(kFull.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(loaded, nullptr);
  const auto closeCalls = reinterpret_cast<int32_t (*)()>(::dlsym(loaded, "CloseCallCount"));
  ASSERT_NE(closeCalls, nullptr);
  const int32_t before = closeCalls();
  EXPECT_EQ(CloseDirectoryConnection(), 1);
  EXPECT_EQ(closeCalls(), before + 1);
  EXPECT_EQ(UnbindDirectoryInterface(), 1);
  EXPECT_EQ(closeCalls(), before + 2) << "unbinding closes the connection too";
  ::dlclose(loaded);
  EXPECT_EQ(GetDirectoryEntryPoints(&open, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(open, nullptr);
  // Binding again after an unbind loads the library anew.
  EXPECT_EQ(BindDirectoryInterface(At(kFull)), 1);
  EXPECT_EQ(UnbindDirectoryInterface(), 1);
}

TEST(Binder, WmiAclAndAuditGroups) {
  LaunchWMIControlFn launch = nullptr;
  QueryWMIFn query = nullptr;
  CleanMemoryFn clean = nullptr;
  EXPECT_EQ(BindWmiInterface(&launch, &query, &clean, At(kPartial)), nullptr) << "lacks QueryWMI";
  EXPECT_EQ(launch, nullptr);
  LibraryHandle wmi = BindWmiInterface(&launch, &query, &clean, At(kFull));
  ASSERT_NE(wmi, nullptr);
  EXPECT_EQ(query(nullptr), 7);
  EXPECT_EQ(UnbindWmiInterface(wmi), 1);
  EXPECT_EQ(UnbindWmiInterface(nullptr), -2);

  ModifyACLFn acl = nullptr;
  LibraryHandle aclHandle = BindAclInterface(&acl, At(kPartial));
  ASSERT_NE(aclHandle, nullptr) << "the partial library has ModifyACL";
  EXPECT_NE(acl, nullptr);
  EXPECT_EQ(UnbindAclInterface(aclHandle), 1);
  InterfaceLibraryLocation missing = At(kFull);
  missing.fileName = "absent.so";
  EXPECT_EQ(BindAclInterface(&acl, missing), nullptr);
  EXPECT_EQ(acl, nullptr);

  InterfaceAuditFn audit = nullptr;
  InterfaceCleanAuditFn cleanAudit = nullptr;
  EXPECT_EQ(BindAuditInterface(&audit, &cleanAudit, At(kPartial)), nullptr);
  LibraryHandle auditHandle = BindAuditInterface(&audit, &cleanAudit, At(kFull));
  ASSERT_NE(auditHandle, nullptr);
  EXPECT_NE(cleanAudit, nullptr);
  EXPECT_EQ(UnbindAuditInterface(auditHandle), 1);
}

TEST(Binder, GroupsBindFromSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> bound{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 20; ++k) {
        LaunchWMIControlFn l;
        QueryWMIFn q;
        CleanMemoryFn c;
        LibraryHandle h = BindWmiInterface(&l, &q, &c, At(kFull));
        if (h && q(nullptr) == 7) ++bound;
        UnbindWmiInterface(h);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bound.load(), 160);
}

TEST(Binder, TheRealLibraryBindsAllFourGroups) {
  const std::filesystem::path real = QV_PERNSOLL_PATH;
  ASSERT_EQ(BindDirectoryInterface(At(real)), 1);
  OpenLDAPObjectFn open = nullptr;
  SearchLDAPFn search = nullptr;
  GetPersonFn get = nullptr;
  SetPersonFn set = nullptr;
  DialogTypeFn dialog = nullptr;
  GetDirectoryEntryPoints(&open, &search, &get, &set, &dialog);
  EXPECT_TRUE(open && search && get && set && dialog);
  EXPECT_EQ(UnbindDirectoryInterface(), 1);

  LaunchWMIControlFn launch = nullptr;
  QueryWMIFn query = nullptr;
  CleanMemoryFn clean = nullptr;
  LibraryHandle wmi = BindWmiInterface(&launch, &query, &clean, At(real));
  ASSERT_NE(wmi, nullptr);
  EXPECT_TRUE(launch && query && clean);
  EXPECT_EQ(clean(nullptr, 1, 1), 1);

  ModifyACLFn acl = nullptr;
  LibraryHandle aclHandle = BindAclInterface(&acl, At(real));
  ASSERT_NE(aclHandle, nullptr);
  InterfaceAuditFn audit = nullptr;
  InterfaceCleanAuditFn cleanAudit = nullptr;
  LibraryHandle auditHandle = BindAuditInterface(&audit, &cleanAudit, At(real));
  ASSERT_NE(auditHandle, nullptr);
  EXPECT_EQ(cleanAudit(nullptr), -10);

  // Every group holds its own load; releasing one leaves the others bound.
  EXPECT_EQ(UnbindWmiInterface(wmi), 1);
  EXPECT_EQ(audit(nullptr), -10);
  EXPECT_EQ(UnbindAclInterface(aclHandle), 1);
  EXPECT_EQ(UnbindAuditInterface(auditHandle), 1);
}

}  // namespace
}  // namespace qv
