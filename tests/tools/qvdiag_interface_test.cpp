#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const fs::path kQvdiag = "tools/qvdiag/qvdiag";

TEST(QvdiagBind, BindsAllFourGroupsFromTheProgramsFolder) {
  const auto r = test::RunCommand(test::BuiltProgram(kQvdiag.string()), {"bind"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "directory=1 wmi=1 acl=1 audit=1\n");
}

TEST(QvdiagBind, FindsTheInstallsLibraryFolderAndNeverTheLoadersPath) {
  const fs::path built = test::BuiltProgram(kQvdiag.string());
  const fs::path library = built.parent_path() / "libpernsoll.so";
  ASSERT_TRUE(fs::exists(library)) << "the build places the library beside qvdiag";
  test::TempFolder install;
  fs::create_directories(install.Path() / "bin");
  fs::copy_file(built, install.Path() / "bin" / "qvdiag");
  const fs::path program = install.Path() / "bin" / "qvdiag";

  // Without the library in either place, the loader's path is not asked.
  ::setenv("LD_LIBRARY_PATH", built.parent_path().c_str(), 1);
  auto r = test::RunCommand(program, {"bind"});
  ::unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "directory=-2 wmi=0 acl=0 audit=0\n");

  fs::create_directories(install.Path() / "lib" / "quorvantis");
  fs::copy_file(library, install.Path() / "lib" / "quorvantis" / "libpernsoll.so");
  r = test::RunCommand(program, {"bind"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "directory=1 wmi=1 acl=1 audit=1\n");
}

TEST(QvdiagBind, TakesNoArguments) {
  EXPECT_EQ(test::RunCommand(test::BuiltProgram(kQvdiag.string()), {"bind", "extra"}).exitCode, 2);
}

// No test leaves the machine: this host answers as unreachable at once.
const std::string kUnreachable = "\\\\pc-unreachable.invalid\\root\\cimv2";

// The rest of the line that begins with `key` and "=" (the whole line, blanks
// included); empty when there is none.
std::string Line(const std::string& out, const std::string& key) {
  const std::string start = key + "=";
  size_t at = out.rfind(start, 0) == 0 ? 0 : out.find("\n" + start);
  if (at == std::string::npos) return {};
  if (at != 0) ++at;
  const size_t end = out.find('\n', at);
  return out.substr(at + start.size(), end - at - start.size());
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string WriteFile(const test::TempFolder& folder, const std::string& name, const std::string& text) {
  const std::string path = (folder.Path() / name).string();
  std::ofstream(path) << text;
  return path;
}

TEST(QvdiagWmiQuery, AnUnreachableMachineAnswersItsFailure) {
  test::TempHome home;
  const auto r = test::Qvdiag({"wmi-query", "--ns", kUnreachable, "SELECT Caption FROM Win32_OperatingSystem"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "result=-2147023174 hr=0x800706BA count=0");
  // The session's line first, then the connection's notes of the failure,
  // the provider's reason among them.
  const std::string log = Line(r.out, "log");
  EXPECT_EQ(log.rfind("\\\\pc-unreachable.invalid\\root\\cimv2.%0A", 0), 0u) << log;
  EXPECT_TRUE(Contains(log, "The RPC server is unavailable. (-2147023174).%0A")) << log;
}

TEST(QvdiagWmiQuery, RefusesWhatItCannotRun) {
  test::TempHome home;
  test::TempFolder folder;
  const std::string empty = WriteFile(folder, "empty", "\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {{"wmi-query", "SELECT * FROM Win32_Service"}, 2},
      {{"wmi-query", "--ns", kUnreachable}, 2},
      {{"wmi-query", "--ns", kUnreachable, "--user", "alice", "Win32_Service"}, 2},
      {{"wmi-query", "--ns", kUnreachable, "--password-file", empty, "Win32_Service"}, 2},
      {{"wmi-query", "--ns", kUnreachable, "--user", "alice", "--password-file", empty, "Win32_Service"}, 1},
      {{"wmi-query", "--ns", kUnreachable, "--user", "alice", "--password-file", "/nonexistent/pw", "x"}, 1},
  };
  for (const Case& c : cases) {
    const auto r = test::Qvdiag(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << r.err;
    if (c.exitCode == 1) {
      EXPECT_TRUE(r.out.empty()) << "nothing runs without its password";
    }
  }
  const std::string ns(1025 - 13, 'h');
  const auto r = test::Qvdiag({"wmi-query", "--ns", "\\\\" + ns + "\\root\\cimv2", "Win32_Service"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "result=-5 hr=0xFFFFFFFB count=0");
  EXPECT_EQ(Line(r.out, "log"), "Refused: the namespace path is longer than 1024 characters.%0A");
}

TEST(QvdiagWmiMethod, RunsThroughTheLibraryAndShowsItsLog) {
  test::TempHome home;
  const auto r = test::Qvdiag({"wmi-method", "--ns", kUnreachable, "--op", "20", "StopService", "Win32_BaseService",
                               "Win32_BaseService.Name=\"Spooler\"", "Reason=4", "Force=TRUE"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "result=1 hr=0x800706BA returnValue=");
  EXPECT_EQ(Line(r.out, "out"), "");
  const std::string log = Line(r.out, "log");
  EXPECT_TRUE(log.starts_with("Create%0D%0ACreateWMIConnection%0D%0A")) << log;
  EXPECT_TRUE(Contains(log, "The RPC server is unavailable.: -2147023174%0D%0A")) << log;
  EXPECT_TRUE(Contains(log, "Could not create WMI connection%0D%0A")) << log;
}

TEST(QvdiagWmiMethod, TheAccessTextCountsAndLimitsAnswerFirst) {
  test::TempHome home;
  test::TempFolder folder;
  const std::string password = WriteFile(folder, "pw", "Secr3t-Pass\n");
  struct Case {
    std::vector<std::string> args;
    std::string first;
  };
  const Case cases[] = {
      {{"--op", "20", "--access", "SomethingElse1", "Delete", "Win32_BaseService", "Win32_BaseService"},
       "result=-1 hr=0x00000000 returnValue="},
      {{"--op", "20", "Delete", "Win32_BaseService", "Win32_BaseService", "a=1", "b=2", "c=3", "d=4", "e=5", "f=6",
        "g=7", "h=8", "i=9", "j=10", "k=11"},
       "result=-5 hr=0x00000000 returnValue="},
      {{"--op", "15", "/opt/quorvantis/bin/engine", "QuorvantisEngine2", "Quorvantis Engine", "4", ".\\svc",
        password},
       "result=1 hr=0x800706BA returnValue="},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"wmi-method", "--ns", kUnreachable};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = test::Qvdiag(args);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first) << r.out << r.err;
    EXPECT_FALSE(Contains(r.out, "Secr3t")) << "the password is never shown";
  }
  for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
           {"wmi-method", "--ns", kUnreachable, "--op", "16", "x"},
           {"wmi-method", "--ns", kUnreachable, "--op", "20", "Delete", "Win32_BaseService"},
           {"wmi-method", "--ns", kUnreachable, "--op", "20", "Delete", "Win32_BaseService", "P", "novalue"},
           {"wmi-method", "--ns", kUnreachable, "--op", "15", "/bin/x", "S", "S", "three"},
           {"wmi-method", "--ns", kUnreachable, "--op", "15", "/bin/x", "S", "S", "3", ".\\svc"}}) {
    EXPECT_EQ(test::Qvdiag(usage).exitCode, 2) << usage.back();
  }
}

// Through the real library and its locator: a recorded machine and this one.
TEST(QvdiagWmiQuery, QueriesARecordedMachineAndThisOne) {
  test::TempHome home;
  const std::string recorded = test::RecordedMachinesFixture().string();
  auto r = test::Qvdiag({"wmi-query", "--recorded", recorded, "--ns", "\\\\PC1\\root\\cimv2",
                         "SELECT Name, State FROM Win32_Service WHERE StartMode = 'Auto' AND Name LIKE 'W%'"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("log=")),
            "result=1 hr=0x00000001 count=1\nobject=1 class=Win32_Service\nName=WinRM\nState=Running\n");
  r = test::Qvdiag({"wmi-query", "--recorded", recorded, "--ns", "\\\\pc1\\root\\cimv2", "--class", "Win32_Process"});
  EXPECT_EQ(Line(r.out, "result"), "6 hr=0x00000006 count=6");
  r = test::Qvdiag({"wmi-query", "--recorded", recorded, "--ns", "\\\\pc1\\root\\cimv2", "SELECT * FROM Nothing_Here"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "result=-2147217392 hr=0x80041010 count=0");

  // This machine: its distribution's name from os-release, never a Windows release.
  r = test::Qvdiag({"wmi-query", "--ns", "\\\\.\\root\\cimv2", "SELECT Caption, Version FROM Win32_OperatingSystem"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Line(r.out, "result"), "1 hr=0x00000001 count=1");
  std::ifstream osRelease("/etc/os-release");
  std::string line, pretty;
  while (std::getline(osRelease, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) pretty = line.substr(12);
  }
  if (pretty.size() >= 2 && pretty.front() == '"') pretty = pretty.substr(1, pretty.size() - 2);
  if (!pretty.empty()) {
    EXPECT_EQ(Line(r.out, "Caption"), pretty);
  }
  EXPECT_FALSE(Contains(r.out, "\nVersion=")) << "no Windows version is made up";
}

TEST(QvdiagWmiMethod, ARecordedMachineAnswersAndLogsTheCallWithoutItsPassword) {
  test::TempHome home;
  test::TempFolder folder;
  const std::string password = WriteFile(folder, "pw", "Secr3t-Pass\n");
  const std::string recorded = test::RecordedMachinesFixture().string();
  auto r = test::Qvdiag({"wmi-method", "--recorded", recorded, "--ns", "\\\\pc1\\root\\cimv2", "--op", "15",
                         "/opt/quorvantis/bin/mosswick", "QuorvantisEngine2", "Quorvantis Engine", "3", ".\\svc", password});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "result=1 hr=0x00000000 returnValue=0");
  EXPECT_TRUE(Contains(Line(r.out, "out"), "ReturnValue = 0;")) << r.out;
  r = test::Qvdiag({"wmi-method", "--recorded", recorded, "--ns", "\\\\pc1\\root\\cimv2", "--op", "15",
                    "/opt/x", "Spooler", "Print Spooler", "4"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "result=1 hr=0x00000000 returnValue=23") << "the name exists";

  std::ifstream in(home.Path() / "wmi-calls.log");
  std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Contains(calls, "QuorvantisEngine2")) << calls;
  EXPECT_TRUE(Contains(calls, "StartMode=\"Automatic\"")) << calls;
  EXPECT_TRUE(Contains(calls, "***")) << calls;
  EXPECT_FALSE(Contains(calls, "Secr3t")) << "the calls log never holds a password";
}

TEST(QvdiagWmiText, TheObjectTextFunctions) {
  const std::string object = "instance of Win32_Process {\n\tName = \"a.exe\";\n\tProcessId = 5;\n};";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"split", object}, "value=Name = \"a.exe\"\nvalue=ProcessId = 5\n"},
      {{"split", "no braces"}, ""},
      {{"line-value", "Caption = \"Intel\""}, "value=Intel\n"},
      {{"line-value", "Count = 5"}, "value=5\n"},
      {{"line-value", "Count= 5"}, "value=\n"},
      {{"property", object, "processid"}, "value=5\n"},
      {{"property", object, "Missing"}, "value=\n"},
      {{"find", "Name", "DisplayName = \"x\"", "Name = \"y\""}, "value=y\n"},
      {{"select-fields", "SELECT Name, ProcessId FROM Win32_Process"}, "result=1 first=Name second=ProcessId\n"},
      {{"select-fields", "SELECT Name, ProcessId"}, "result=0 first=Name second=ProcessId\n"},
      {{"select-fields", "select Name, ProcessId FROM x"}, "result=0 first= second=\n"},
      {{"format-line", "SELECT Name, ProcessId FROM Win32_Process", object}, "result=1 value=[a.exe]|5\n"},
      {{"cim-datetime", "20101231235959.000000+060"}, "value=2010-12-31 23:59:59 days=40543.99998842592\n"},
      {{"cim-datetime", "20101231235959"}, "value=1899-12-30 00:00:00 days=0\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"wmi-text"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = test::Qvdiag(args);
    EXPECT_EQ(r.exitCode, 0) << c.args[0] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
  EXPECT_EQ(test::Qvdiag({"wmi-text", "cim-datetime", "20101331235959.000000+060"}).exitCode, 1);
  EXPECT_EQ(test::Qvdiag({"wmi-text", "reverse", "x"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
