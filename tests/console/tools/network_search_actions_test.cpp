// The network search's actions: the items of each kind, drive paths to
// administrative shares, the shell texts, executables that must not start,
// unmapped paths as smb addresses, and method calls whose texts from the
// scanned machine are checked before they build an object path.
#include "console/tools/network_search_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "common/base/fixed_text.h"
#include "common/connectors/batch_query.h"
#include "common/connectors/interface_boundary.h"

namespace qv {
namespace {

std::string Captions(SearchKind kind) {
  std::string text;
  for (const auto& item : SearchActionItems(kind)) text += std::to_string(item.tag) + ":" + item.caption + "|";
  return text;
}

TEST(NetworkSearchActions, ItemsOfEachKind) {
  EXPECT_EQ(Captions(SearchKind::kFile), "1:Open file|0:-|2:Copy file|3:Delete file|4:Explore|");
  EXPECT_EQ(Captions(SearchKind::kShare), "1:Explore|");
  EXPECT_EQ(Captions(SearchKind::kCodec), "1:Explore|");
  EXPECT_EQ(Captions(SearchKind::kProcess), "1:Set Priority|0:-|3:Terminate process|0:-|4:Create process|");
  EXPECT_EQ(Captions(SearchKind::kService),
            "1:Change startup|0:-|2:Pause service|3:Resume service|0:-|4:Start service|5:Stop service|0:-|"
            "7:Uninstall service|");
  EXPECT_EQ(Captions(SearchKind::kNone), "");
}

TEST(NetworkSearchActions, AdminSharePaths) {
  const struct {
    const char* path;
    const char* device;
    int answer;
    const char* result;
  } cases[] = {
      {"c:\\windows\\notepad.exe", "pc1", 1, "\\\\pc1\\c$\\windows\\notepad.exe"},
      {"\\\\srv\\share\\a.txt", "pc1", 0, "\\\\srv\\share\\a.txt"},
      {"windows\\notepad.exe", "pc1", -1, "windows\\notepad.exe"},
      {"1:\\x", "pc1", -1, "1:\\x"},
      {"c:\\x", "pc1 & calc", -1, "c:\\x"},
      {"", "pc1", -1, ""},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(ToAdminSharePath(path, c.device), c.answer) << c.path;
    EXPECT_EQ(path, c.result);
  }
  EXPECT_EQ(FolderOfPath("\\\\pc1\\c$\\windows\\notepad.exe"), "\\\\pc1\\c$\\windows\\");
  EXPECT_EQ(FolderOfPath("nofolder"), "");
}

TEST(NetworkSearchActions, ShellTextsExecutablesAndAddresses) {
  EXPECT_EQ(ShellResultText(2, "f"), "Error: File not found");
  EXPECT_EQ(ShellResultText(31, "f"), "Error: No association for file extension");
  EXPECT_EQ(ShellResultText(7, "f"), "Error: Could not execute (# 7)");
  EXPECT_EQ(ShellResultText(33, "\\\\pc1\\c$\\a.txt"), "Executed successfully [\\\\pc1\\c$\\a.txt]");

  for (const char* name : {"c:\\x\\setup.EXE", "run.bat", "a.cmd", "p.msi", "s.scr", "x.ps1", "y.vbs", "z.js",
                           "w.wsf", "l.lnk", "c.com"}) {
    EXPECT_TRUE(IsExecutableName(name)) << name;
  }
  for (const char* name : {"readme.txt", "c:\\exe\\notes", "archive.exe.txt", "c:\\a.b\\c"}) {
    EXPECT_FALSE(IsExecutableName(name)) << name;
  }

  EXPECT_EQ(SmbAddressOfPath("\\\\dev\\c$\\Program Files\\a#b?.txt"), "smb://dev/c$/Program%20Files/a%23b%3F.txt");
  EXPECT_EQ(SmbAddressOfPath("\\\\dev\\c$\\windows\\"), "smb://dev/c$/windows/");
  for (const char* refused : {"\\\\dev x\\c$\\a", "\\\\dev", "\\\\dev\\c$\\..\\..\\x", "c:\\a", "\\\\-x\\c$"}) {
    EXPECT_FALSE(SmbAddressOfPath(refused).has_value()) << refused;
  }
}

std::string Text(const Variant& v) { return v.type == kVariantText ? Utf16ToUtf8(v.text) : "<not text>"; }

TEST(NetworkSearchActions, AMappedFileWithAnExecuteBitOpensItsFolder) {
  EXPECT_TRUE(OpensAsFolder("\\\\dev\\c$\\tool", S_IFREG | 0744));
  EXPECT_TRUE(OpensAsFolder("\\\\dev\\c$\\tool", S_IFREG | 0601));
  EXPECT_FALSE(OpensAsFolder("\\\\dev\\c$\\notes", S_IFREG | 0644));
  EXPECT_FALSE(OpensAsFolder("\\\\dev\\c$\\docs", S_IFDIR | 0755)) << "a folder opens as itself";
  EXPECT_TRUE(OpensAsFolder("\\\\dev\\c$\\setup.exe", std::nullopt)) << "unmapped: by its name";
  EXPECT_FALSE(OpensAsFolder("\\\\dev\\c$\\tool", std::nullopt));
}

TEST(NetworkSearchActions, ProcessCalls) {
  const auto terminate = ProcessMethodCall(3, "pc1", "1234", "");
  ASSERT_TRUE(terminate.call.has_value());
  EXPECT_EQ(terminate.call->method, "Terminate");
  EXPECT_EQ(terminate.call->objectPath, "\\\\pc1\\root\\cimv2:Win32_Process.Handle=1234");
  EXPECT_EQ(terminate.call->Count(), 4);

  const auto priority = ProcessMethodCall(1, "pc1", "1234", "16384");
  ASSERT_TRUE(priority.call.has_value());
  std::vector<Variant> arguments = priority.call->Arguments();
  ASSERT_EQ(arguments.size(), 6u);
  EXPECT_EQ(Text(arguments[0]), "SetPriority");
  EXPECT_EQ(Text(arguments[1]), "Win32_Process");
  EXPECT_EQ(arguments[3].type, kVariantInt32);
  EXPECT_EQ(Text(arguments[4]), "Priority");
  ASSERT_EQ(arguments[5].type, kVariantInt32);
  EXPECT_EQ(arguments[5].int32Value, 16384);
  for (Variant& argument : arguments) VariantClear(argument);

  const auto create = ProcessMethodCall(4, "pc1", "", "notepad.exe");
  ASSERT_TRUE(create.call.has_value());
  EXPECT_EQ(create.call->objectPath, "\\\\pc1\\root\\cimv2:Win32_Process");
  EXPECT_EQ(std::get<std::string>(create.call->parameterValue), "notepad.exe");

  const struct {
    const char* device;
    const char* id;
  } refused[] = {{"pc1", "12 OR 1=1"}, {"pc1", ""}, {"pc1", "-5"}, {"pc1\\root", "1"}, {"", "1"}};
  for (const auto& r : refused) {
    const auto action = ProcessMethodCall(3, r.device, r.id, "");
    EXPECT_FALSE(action.call.has_value()) << r.device << " " << r.id;
    EXPECT_FALSE(action.refusal.empty());
  }
}

TEST(NetworkSearchActions, ServiceCallsAndConfirmations) {
  const struct {
    int tag;
    const char* method;
    int count;
  } cases[] = {{1, "ChangeStartMode", 6}, {2, "PauseService", 4}, {3, "ResumeService", 4},
               {4, "StartService", 4},    {5, "StopService", 4},  {7, "Delete", 4}};
  for (const auto& c : cases) {
    const auto action = ServiceMethodCall(c.tag, "pc1", "Spooler", "Automatic");
    ASSERT_TRUE(action.call.has_value()) << c.method;
    EXPECT_EQ(action.call->method, c.method);
    EXPECT_EQ(action.call->Count(), c.count);
    EXPECT_EQ(action.call->objectPath, "\\\\pc1\\root\\cimv2:Win32_BaseService.Name=\"Spooler\"");
  }
  EXPECT_EQ(std::get<std::string>(ServiceMethodCall(1, "pc1", "x", "Automatic").call->parameterValue), "Automatic");
  EXPECT_EQ(ServiceMethodCall(4, "pc1", "a\"b\\c", "").call->objectPath,
            "\\\\pc1\\root\\cimv2:Win32_BaseService.Name=\"a\\\"b\\\\c\"")
      << "a quote cannot end the key early";
  EXPECT_FALSE(ServiceMethodCall(4, "pc1;x", "Spooler", "").call.has_value());

  EXPECT_EQ(ActionConfirmation(SearchKind::kService, 5, "Spooler", "pc1"),
            "Press 'Yes' to stop the service: 'Spooler' on pc1");
  EXPECT_EQ(ActionConfirmation(SearchKind::kProcess, 3, "calc.exe", "pc1", "4242"),
            "Press 'Yes' to confirm the deletion of the process 'calc.exe' (process id 4242) on pc1")
      << "processes may share a name: the id says which one ends";
  EXPECT_EQ(ActionConfirmation(SearchKind::kProcess, 3, "calc.exe", "pc1"),
            "Press 'Yes' to confirm the deletion of the process 'calc.exe' on pc1");
  EXPECT_EQ(ActionConfirmation(SearchKind::kService, 1, "Spooler", "pc1"), "") << "change startup asks none";
}

// Only a method that ran and answered 0 reads as done; a refusal, a failed
// call, an error answer and a target that never ran read as failed, each
// with its text.
TEST(NetworkSearchActions, CompletionTextTellsAFailureFromSuccess) {
  struct Case {
    int32_t state;
    std::optional<std::string> text;
    const char* shown;
  };
  const Case cases[] = {
      {kJobFinished, "Success", "Completed: Success"},
      {kJobFinished, "Access denied (#102)", "Failed: Access denied (#102)"},
      {kMethodFailed, "not supported: Win32_Process.Terminate does not run on this Linux machine",
       "Failed: not supported: Win32_Process.Terminate does not run on this Linux machine"},
      {kMethodFailed, "(#-2147217396)", "Failed: (#-2147217396)"},
      {kJobAborted, std::nullopt, "Failed: Aborted"},
  };
  for (const Case& c : cases) {
    BatchQuery job;
    job.Targets = {"pc1"};
    job.TargetStates = {c.state};
    job.ResultTexts = {c.text};
    job.JobFlags = kJobResultTexts;
    job.JobStatus = kJobFinished;
    EXPECT_EQ(ActionCompletionText(job), c.shown);
  }
}

TEST(NetworkSearchActions, ParameterDialogModes) {
  const SelectDataSetup priority = SelectDataMode(3);
  ASSERT_EQ(priority.choices.size(), 6u);
  EXPECT_EQ(priority.choices[priority.selected].text, "Normal");
  EXPECT_EQ(priority.choices[1].value, 16384);
  EXPECT_FALSE(priority.showTarget);
  const SelectDataSetup startup = SelectDataMode(5);
  EXPECT_EQ(startup.choices[startup.selected].text, "Manual");
  EXPECT_EQ(startup.caption, "Select new startup type");
  EXPECT_TRUE(SelectDataMode(1).showSource);
  EXPECT_EQ(SelectDataMode(2).targetLabel, "Select file");
}

}  // namespace
}  // namespace qv
