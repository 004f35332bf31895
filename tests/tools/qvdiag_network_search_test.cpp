// qvdiag's network search commands: queries as the window builds them
// (refusing a whole-drive file search and an unbalanced WQL text), whole
// searches through the batch engine on recorded machines merged per device,
// and the actions' method calls, refused on a bad device and run on finder.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagNetworkSearch, Queries) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"find-query", "process", "--set", "priority=8"}, 0, "query=SELECT * FROM Win32_Process WHERE Priority >=8\n"},
      {{"find-query", "share", "--set", "share-types=0,4", "--wql", "Name <> \"x\""},
       0,
       "query=SELECT Name,Description,Status,Type FROM Win32_Share WHERE ( Type = 0 OR Type = 2147483648) AND "
       "(Name <> \"x\")\n"},
      {{"find-query", "file", "--set", "drive=d"}, 1, ""},
      {{"find-query", "service", "--wql", "1=1) OR (1=1"}, 1, ""},
      {{"find-query", "printer"}, 2, ""},
      {{"find-query", "file", "--set", "colour=red"}, 2, ""},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

class QvdiagFind : public ::testing::Test {
 protected:
  std::string Machines() const { return test::RecordedMachinesFixture().string(); }
  test::TempHome home_;
};

// Rows come in the order the interface library lists them.
TEST_F(QvdiagFind, ServicesMergedPerDevice) {
  const auto r = Qvdiag({"find", "--recorded", Machines(), "service", "--filter", "finder; nosuchhost", "--set",
                         "startup=Auto"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "status=99\n"
            "columns=Caption|Name|State|Start Mode|Service Type|Start Name|Accept Pause|Accept Stop|Service Path|"
            "Error Severity|Tag Id\n"
            "device=finder (4 items) icon=8 texts=\n"
            "row=15|Server|LanmanServer|Pause Pending|Auto|Share Process|LocalSystem|True|True|"
            "C:\\Windows\\system32\\svchost.exe -k LanmanServer|Normal|0\n"
            "row=16|Themes|Themes|Continue Pending|Auto|Share Process|LocalSystem|False|True|"
            "C:\\Windows\\system32\\svchost.exe -k Themes|Normal|0\n"
            "row=16|Background Intelligent Transfer Service|BITS|Start Pending|Auto|Share Process|LocalSystem|False|"
            "True|C:\\Windows\\system32\\svchost.exe -k BITS|Normal|0\n"
            "row=15|Print Spooler|Spooler|Running|Auto|Share Process|LocalSystem|False|True|"
            "C:\\Windows\\system32\\svchost.exe -k Spooler|Normal|0\n"
            "device=nosuchhost icon=5 texts=\n"
            "row=5|Nothing found: RPC unavailable\n"
            "summary=Ready. 1 computers returned with data\n");
}

TEST_F(QvdiagFind, FilesSharesAndALogin) {
  const auto files = Qvdiag({"find", "--recorded", Machines(), "file", "--filter", "finder", "--set", "path=data"});
  EXPECT_EQ(files.exitCode, 0) << files.err;
  EXPECT_NE(files.out.find("device=finder icon=8 texts=finder (2 items)|(4768.37 MB)\n"), std::string::npos)
      << files.out;
  EXPECT_NE(files.out.find("row=10|c:\\data\\report.txt|4768 MB|Text Document|"), std::string::npos);

  const auto shares = Qvdiag({"find", "--recorded", Machines(), "share", "--filter", "finder"});
  EXPECT_NE(shares.out.find("device=finder (8 items) icon=8"), std::string::npos) << shares.out;
  for (const char* icon : {"row=14|Daten|", "row=71|LaserJet|", "row=39|COM1|", "row=39|IPC$|", "row=14|C$|",
                           "row=71|print$|", "row=39|DEV$|", "row=39|IPCADM$|"}) {
    EXPECT_NE(shares.out.find(icon), std::string::npos) << icon;
  }

  // pc2 takes one login; its row names the user once, never the password.
  const auto password = home_.Path() / "password";
  std::ofstream(password) << "Recorded-2\n";
  const auto login = Qvdiag({"find", "--recorded", Machines(), "process", "--filter", "pc2", "--user", "PC2\\auditor",
                             "--password-file", password.string()});
  EXPECT_NE(login.out.find("device=pc2 (Login as 'PC2\\auditor') icon="), std::string::npos) << login.out;
  EXPECT_EQ(login.out.find("Recorded-2"), std::string::npos);
  EXPECT_EQ(login.err.find("Recorded-2"), std::string::npos);
}

TEST_F(QvdiagFind, Actions) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"find-action", "process", "3", "--device", "pc1", "--row", "Caption=calc.exe,Process Id=1234"},
       0,
       "method=Terminate class=Win32_Process path=\\\\pc1\\root\\cimv2:Win32_Process.Handle=1234 count=4 arg5= "
       "arg6=\n"},
      {{"find-action", "process", "1", "--device", "pc1", "--row", "Process Id=1234", "--param", "16384"},
       0,
       "method=SetPriority class=Win32_Process path=\\\\pc1\\root\\cimv2:Win32_Process.Handle=1234 count=6 "
       "arg5=Priority arg6=16384\n"},
      {{"find-action", "service", "1", "--device", "pc1", "--row", "Name=Spooler", "--param", "Automatic"},
       0,
       "method=ChangeStartMode class=Win32_BaseService path=\\\\pc1\\root\\cimv2:Win32_BaseService.Name=\"Spooler\" "
       "count=6 arg5=StartMode arg6=Automatic\n"},
      {{"find-action", "file", "1", "--device", "pc1", "--row", "Name=c:\\windows\\readme.txt"},
       0,
       "verb= target=\\\\pc1\\c$\\windows\\readme.txt\n"},
      {{"find-action", "file", "1", "--device", "pc1", "--row", "Name=c:\\windows\\notepad.exe"},
       0,
       "verb= target=\\\\pc1\\c$\\windows\\\n"},
      {{"find-action", "file", "4", "--device", "pc1", "--row", "Name=c:\\windows\\notepad.exe"},
       0,
       "verb=explore target=\\\\pc1\\c$\\windows\\\n"},
      {{"find-action", "process", "3", "--device", "pc1", "--row", "Process Id=1 OR 1=1"},
       1,
       "refused=Error: not a process id: 1 OR 1=1\n"},
      {{"find-action", "file", "1", "--device", "pc1 calc", "--row", "Name=c:\\a.txt"}, 1, "refused=c:\\a.txt\n"},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << " " << c.args[2] << ": " << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  const auto run = Qvdiag({"find-action", "service", "4", "--device", "finder", "--row", "Name=Spooler", "--run",
                           "--recorded", Machines()});
  // The method ran and answered an error: a failure, with its text.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("\nstatus=99 panel=Failed: The service is already running (#10)\n"), std::string::npos)
      << run.out;
}

TEST(QvdiagNetworkSearch, FileActionsRunOverTheMountTable) {
  test::TempFolder mount;
  test::TempFolder copies;
  const std::filesystem::path data = mount.Path() / "c$" / "data";
  std::filesystem::create_directories(data);
  std::ofstream(data / "report.txt") << "quarterly";
  const std::string mapped = "finder=" + mount.Path().string();
  const std::string file = "\\\\finder\\c$\\data\\report.txt";
  auto action = [&](const char* tag, const char* name, const std::string& mounts, const std::string& param = "") {
    std::vector<std::string> args = {"find-action", "file", tag, "--device", "finder", "--row",
                                     std::string("Name=") + name, "--mount", mounts, "--run"};
    if (!param.empty()) args.insert(args.end(), {"--param", param});
    return Qvdiag(args);
  };
  const struct {
    const char* tag;
    const char* name;
    std::string mounts;
    std::string param;
    int exitCode;
    std::string out;
  } cases[] = {
      {"1", "c:\\data\\report.txt", mapped, "", 0,
       "verb= target=" + file + "\nopen=" + (data / "report.txt").string() + " result=Executed successfully [" +
           file + "]\n"},
      {"1", "c:\\data\\gone.txt", mapped, "", 1,
       "verb= target=\\\\finder\\c$\\data\\gone.txt\nopen= result=Error: File not found\n"},
      {"1", "c:\\data\\report.txt", "other=/mnt/other", "", 0,
       "verb= target=" + file + "\nopen=smb://finder/c$/data/report.txt result=Executed successfully [" + file +
           "]\n"},
      {"4", "c:\\data\\report.txt", mapped, "", 0,
       "verb=explore target=\\\\finder\\c$\\data\\\nopen=" + data.string() +
           " result=Executed successfully [\\\\finder\\c$\\data\\]\n"},
      {"2", "c:\\data\\report.txt", "other=/mnt/other", copies.Path().string(), 1,
       "copy=" + file + " to=" + copies.Path().string() + "\nresult=Could not copy file: no mount point is set for finder\n"},
      {"2", "c:\\data\\report.txt", mapped, copies.Path().string(), 0,
       "copy=" + file + " to=" + copies.Path().string() + "\nresult=File successfully copied\n"},
      {"3", "c:\\data\\report.txt", mapped, "", 0, "delete=" + file + "\nresult=File successfully deleted\n"},
      {"3", "c:\\data\\report.txt", mapped, "", 1,
       "delete=" + file + "\nresult=Could not delete file: No such file or directory\n"},
      {"1", "c:\\data\\report.txt", "finder=relative/folder", "", 2, ""},
  };
  for (const auto& c : cases) {
    const auto r = action(c.tag, c.name, c.mounts, c.param);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.tag << " " << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(test::ReadFile(copies.Path() / "report.txt"), "quarterly");
  EXPECT_FALSE(std::filesystem::exists(data / "report.txt"));

  // A link in the share that leads out: nothing would be handed, and why.
  test::TempFolder outside;
  std::ofstream(outside.Path() / "shadow") << "this machine's";
  std::filesystem::create_symlink(outside.Path() / "shadow", data / "report.txt");
  const auto refused = action("1", "c:\\data\\report.txt", mapped);
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_NE(refused.out.find("\nopen= result=Error: Access denied refusal="), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("it leads out of " + mount.Path().string()), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace qv
