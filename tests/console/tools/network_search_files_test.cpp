// The network search's file, share and codec actions over a temporary
// folder mounted as a device's shares: what each open reaches (the local
// file where the device is mapped, an smb address elsewhere, an
// executable's folder), the shell's result texts, copies into a folder or
// onto a file, deletes, and the refusals of unmapped paths, folders and
// texts that build no path. Also which actions a row enables.
#include "console/tools/network_search_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "console/tools/network_search_actions.h"
#include "platform/share_paths.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/handed_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;


class NetworkSearchFilesTest : public ::testing::Test {
 protected:
  NetworkSearchFilesTest() : shares({{"dev", folder.Path() / "dev"}}) {
    fs::create_directories(Local("c$/data"));
    fs::create_directories(Local("c$/windows"));
    Write("c$/data/report.txt", "quarterly");
    Write("c$/data/tool.sh", "#!/bin/sh\n");
    fs::permissions(Local("c$/data/tool.sh"), fs::perms::owner_exec, fs::perm_options::add);
    Write("c$/windows/notepad.exe", "MZ");
  }
  fs::path Local(const std::string& rest) const { return folder.Path() / "dev" / rest; }
  void Write(const std::string& rest, const std::string& text) const { std::ofstream(Local(rest)) << text; }

  test::TempFolder folder;
  SharePathMap shares;
  test::RecordingShell shell;
};

TEST_F(NetworkSearchFilesTest, OpensReachMappedFilesAndExecutablesOpenTheirFolder) {
  struct Case {
    SearchKind kind;
    int tag;
    const char* device;
    const char* name;
    const char* verb;
    const char* file;
    const char* local;  // below the temporary folder; "" unmapped
  };
  const std::vector<Case> cases = {
      {SearchKind::kFile, 1, "dev", "c:\\data\\report.txt", "", "\\\\dev\\c$\\data\\report.txt",
       "dev/c$/data/report.txt"},
      // An executable by its name, and a mapped file by its execute bit.
      {SearchKind::kFile, 1, "dev", "c:\\windows\\notepad.exe", "", "\\\\dev\\c$\\windows\\", "dev/c$/windows"},
      {SearchKind::kFile, 1, "dev", "c:\\data\\tool.sh", "", "\\\\dev\\c$\\data\\", "dev/c$/data"},
      {SearchKind::kFile, 4, "dev", "c:\\data\\report.txt", "explore", "\\\\dev\\c$\\data\\", "dev/c$/data"},
      {SearchKind::kFile, 1, "pc1", "c:\\windows\\notepad.exe", "", "\\\\pc1\\c$\\windows\\", ""},
      {SearchKind::kFile, 1, "pc1", "\\\\srv\\docs\\a.txt", "", "\\\\srv\\docs\\a.txt", ""},
      {SearchKind::kShare, 1, "dev", "c$", "explore", "\\\\dev\\c$\\", "dev/c$"},
      {SearchKind::kCodec, 1, "pc1", "c:\\windows\\system32\\msacm32.drv", "", "\\\\pc1\\c$\\windows\\system32\\",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchOpen open = PlanSearchOpen(c.kind, c.tag, c.device, c.name, shares);
    EXPECT_EQ(open.refusal, "");
    EXPECT_EQ(open.verb, c.verb);
    EXPECT_EQ(open.file, c.file);
    EXPECT_EQ(open.local.has_value(), *c.local != 0);
    if (open.local) EXPECT_EQ(*open.local, folder.Path() / c.local);
  }
  // Texts that build no path open nothing.
  EXPECT_NE(PlanSearchOpen(SearchKind::kFile, 1, "pc1 calc", "c:\\a.txt", shares).refusal, "");
  EXPECT_NE(PlanSearchOpen(SearchKind::kFile, 1, "pc1", "relative\\a.txt", shares).refusal, "");
  EXPECT_NE(PlanSearchOpen(SearchKind::kShare, 1, "-x", "c$", shares).refusal, "");
}

TEST_F(NetworkSearchFilesTest, TheShellGetsTheFileAsOpenedOrTheSmbAddress) {
  const SearchOpen mapped = PlanSearchOpen(SearchKind::kFile, 1, "dev", "c:\\data\\report.txt", shares);
  ShellVerbResult result = RunShellVerb(&shell, mapped, shares);
  EXPECT_EQ(result.text, "Executed successfully [\\\\dev\\c$\\data\\report.txt]");
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0].rfind("/proc/", 0), 0u) << shell.opened[0];
  EXPECT_TRUE(test::SameFileAs(shell.opened[0], Local("c$/data/report.txt")));

  // Mapped but gone: the shell is not asked.
  const SearchOpen missing = PlanSearchOpen(SearchKind::kFile, 1, "dev", "c:\\data\\gone.txt", shares);
  result = RunShellVerb(&shell, missing, shares);
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.text, "Error: File not found");
  EXPECT_EQ(shell.opened.size(), 1u);

  const SearchOpen unmapped = PlanSearchOpen(SearchKind::kFile, 1, "pc1", "c:\\my files\\a#b.txt", shares);
  result = RunShellVerb(&shell, unmapped, shares);
  EXPECT_EQ(result.text, "Executed successfully [\\\\pc1\\c$\\my files\\a#b.txt]");
  EXPECT_EQ(shell.opened.back(), "smb://pc1/c$/my%20files/a%23b.txt");

  shell.answer = false;
  EXPECT_EQ(RunShellVerb(&shell, unmapped, shares).text, "Error: No association for file extension");
  EXPECT_EQ(RunShellVerb(nullptr, mapped, shares).text, "Error: No association for file extension");
}

// A scanned machine's share may hold links: "Open file" and "Explore" hand
// the desktop only what stays below the device's mount point, as it was
// opened; a link that leads out is refused with a box that says why.
TEST_F(NetworkSearchFilesTest, ALinkInTheShareThatLeadsOutIsRefusedAndSaid) {
  test::TempFolder outside;
  std::ofstream(outside.Path() / "shadow") << "this machine's";
  fs::create_symlink(outside.Path() / "shadow", Local("c$/data/notes.txt"));
  fs::create_directory_symlink(outside.Path(), Local("c$/data/docs"));
  fs::create_directory_symlink("../windows", Local("c$/data/win"));
  struct Case {
    SearchKind kind;
    int tag;
    const char* name;
    fs::path same;  // what the desktop gets; empty: refused
  };
  const std::vector<Case> cases = {
      {SearchKind::kFile, 1, "c:\\data\\notes.txt", {}},
      {SearchKind::kFile, 4, "c:\\data\\docs\\a.txt", {}},
      {SearchKind::kFile, 1, "c:\\data\\docs\\shadow", {}},
      {SearchKind::kFile, 4, "c:\\data\\win\\notepad.exe", Local("c$/windows")},
      {SearchKind::kShare, 1, "c$", Local("c$")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell.opened.clear();
    const SearchOpen open = PlanSearchOpen(c.kind, c.tag, "dev", c.name, shares);
    ASSERT_EQ(open.refusal, "");
    const ShellVerbResult result = RunShellVerb(&shell, open, shares);
    if (!c.same.empty()) {
      EXPECT_EQ(result.code, 42) << result.text;
      ASSERT_EQ(shell.opened.size(), 1u);
      EXPECT_TRUE(test::SameFileAs(shell.opened[0], c.same)) << shell.opened[0];
      continue;
    }
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(result.text, "Error: Access denied");
    EXPECT_EQ(result.refusal.rfind("The file was not opened:\n\n", 0), 0u) << result.refusal;
    EXPECT_NE(result.refusal.find("it leads out of " + (folder.Path() / "dev").string()), std::string::npos)
        << result.refusal;
  }

  // Planned as a file, then a link put in its place: the open refuses it.
  const SearchOpen planned = PlanSearchOpen(SearchKind::kFile, 1, "dev", "c:\\data\\report.txt", shares);
  fs::remove(Local("c$/data/report.txt"));
  fs::create_symlink(outside.Path() / "shadow", Local("c$/data/report.txt"));
  shell.opened.clear();
  EXPECT_EQ(RunShellVerb(&shell, planned, shares).code, 5);
  EXPECT_TRUE(shell.opened.empty());
}

TEST_F(NetworkSearchFilesTest, CopyKeepsTheNameInAFolderAndOverwritesAFile) {
  test::TempFolder target;
  SearchFileResult result = CopySearchFile("\\\\dev\\c$\\data\\report.txt", shares, target.Path().string());
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_EQ(result.text, "File successfully copied");
  EXPECT_EQ(result.destination, target.Path() / "report.txt");
  EXPECT_EQ(test::ReadFile(target.Path() / "report.txt"), "quarterly");

  // A file name as the target: that file, overwritten.
  std::ofstream(target.Path() / "old.txt") << "older and longer";
  result = CopySearchFile("\\\\dev\\c$\\data\\report.txt", shares, (target.Path() / "old.txt").string());
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_EQ(test::ReadFile(target.Path() / "old.txt"), "quarterly");

  struct Refusal {
    const char* file;
    const char* text;
  };
  const std::vector<Refusal> refusals = {
      {"\\\\pc9\\c$\\data\\report.txt", "Could not copy file: no mount point is set for pc9"},
      {"\\\\dev\\c$\\data", "Could not copy file: not a file: \\\\dev\\c$\\data"},
      {"\\\\dev\\c$\\data\\..\\..\\x", "Could not copy file: not a network path: \\\\dev\\c$\\data\\..\\..\\x"},
  };
  for (const Refusal& r : refusals) {
    result = CopySearchFile(r.file, shares, target.Path().string());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, r.text);
  }
  // A missing source gives the system's reason.
  result = CopySearchFile("\\\\dev\\c$\\data\\gone.txt", shares, target.Path().string());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text.rfind("Could not copy file: ", 0), 0u);
}

TEST_F(NetworkSearchFilesTest, DeleteRemovesAMappedFileOnly) {
  SearchFileResult result = DeleteSearchFile("\\\\dev\\c$\\data\\report.txt", shares);
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_EQ(result.text, "File successfully deleted");
  EXPECT_FALSE(fs::exists(Local("c$/data/report.txt")));

  result = DeleteSearchFile("\\\\dev\\c$\\data\\report.txt", shares);
  EXPECT_FALSE(result.ok) << "deleted twice";
  result = DeleteSearchFile("\\\\dev\\c$\\windows", shares);
  EXPECT_EQ(result.text, "Could not delete file: not a file: \\\\dev\\c$\\windows");
  EXPECT_TRUE(fs::exists(Local("c$/windows/notepad.exe")));
  result = DeleteSearchFile("\\\\pc9\\c$\\a.txt", shares);
  EXPECT_EQ(result.text, "Could not delete file: no mount point is set for pc9");
}

// Symbolic links a scanned machine put in its share: one to a folder outside
// the mount point and one to a file outside neither give a copy the file nor
// let a delete remove it; a link that stays inside the share works.
TEST_F(NetworkSearchFilesTest, CopyAndDeleteStayBelowTheMountPoint) {
  const fs::path outside = folder.Path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "secret.txt") << "secret";
  fs::create_directory_symlink(outside, Local("c$/out"));
  fs::create_symlink(outside / "secret.txt", Local("c$/secret.txt"));
  fs::create_directory_symlink("data", Local("c$/inside"));
  test::TempFolder target;

  for (const char* file : {"\\\\dev\\c$\\out\\secret.txt", "\\\\dev\\c$\\secret.txt"}) {
    SCOPED_TRACE(file);
    SearchFileResult result = CopySearchFile(file, shares, target.Path().string());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "Could not copy file: it leads out of " + (folder.Path() / "dev").string());
    EXPECT_FALSE(fs::exists(target.Path() / "secret.txt"));
  }
  SearchFileResult result = DeleteSearchFile("\\\\dev\\c$\\out\\secret.txt", shares);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "Could not delete file: it leads out of " + (folder.Path() / "dev").string());
  // A link at the name is removed itself; what it points to stays.
  result = DeleteSearchFile("\\\\dev\\c$\\secret.txt", shares);
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_EQ(test::ReadFile(outside / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Local("c$/secret.txt"))));

  result = CopySearchFile("\\\\dev\\c$\\inside\\report.txt", shares, target.Path().string());
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_EQ(test::ReadFile(target.Path() / "report.txt"), "quarterly");
  result = DeleteSearchFile("\\\\dev\\c$\\inside\\report.txt", shares);
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_FALSE(fs::exists(Local("c$/data/report.txt")));
}

TEST(NetworkSearchActionEnabling, ByKindRowAndState) {
  const std::vector<std::string> service = {"Print Spooler", "Spooler", "Running"};
  const std::vector<std::string> stopped = {"Windows Time", "W32Time", "Stopped"};
  const std::vector<std::string> paused = {"x", "x", "Paused"};
  const std::vector<std::string> file = {"c:\\data\\report.txt", "4.66 GB"};
  struct Case {
    SearchKind kind;
    SearchActionRow row;
    bool running;
    const char* enabled;  // the tags enabled among 1, 2, 3, 4, 5, 7
  };
  const std::vector<Case> cases = {
      {SearchKind::kService, {true, &service, 15}, false, "1,2,5,7"},
      {SearchKind::kService, {true, &stopped, 17}, false, "1,4,7"},
      {SearchKind::kService, {true, &paused, 16}, false, "1,3,5,7"},
      {SearchKind::kService, {false, &service, 8}, false, ""},  // a device row
      {SearchKind::kService, {true, &service, 15}, true, ""},   // a job runs
      {SearchKind::kService, {true, nullptr, 5}, false, ""},    // "Nothing found"
      {SearchKind::kFile, {true, &file, 10}, false, "1,2,3,4,5,7"},
      {SearchKind::kFile, {true, &file, 11}, false, "1,4,5,7"},  // a folder
      {SearchKind::kProcess, {true, &file, 21}, false, "1,2,3,4,5,7"},
  };
  for (const Case& c : cases) {
    std::string enabled;
    for (const int tag : {1, 2, 3, 4, 5, 7}) {
      if (SearchActionEnabled(c.kind, tag, c.row, c.running)) enabled += (enabled.empty() ? "" : ",") + std::to_string(tag);
    }
    EXPECT_EQ(enabled, c.enabled) << static_cast<int>(c.kind) << " icon " << c.row.icon;
  }
}

}  // namespace
}  // namespace qv
