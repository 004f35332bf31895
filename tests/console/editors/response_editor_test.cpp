#include "console/editors/response_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/comma_text.h"
#include "common/model/monitor_assignment.h"
#include "common/records/engine_data_store.h"
#include "tests/console/editors/editor_fixture.h"
#include "tests/console/editors/room_texts.h"

namespace qv {
namespace {

using RowId = ResponseEditor::RowId;

class ResponseEditorTest : public ::testing::Test {
 protected:
  ResponseEditorTest() {
    data.AddDomain("corp", 5);
    alpha = data.AddNode(1, 100, "alpha", 5);
    beta = data.AddNode(1, 101, "beta", 5);
    data.AddMonitor(1, kMonitorKindPort, "Web port");
    mail = data.AddResponse(1, "Page the admins");
    mail->Image().kind = kResponseKindMail;
    mail->Image().revision = 2;
    mail->Image().options = kResponseTriggerSeverity | kResponseOwnMailServer;
    mail->Image().severity = 30;
    mail->Image().mailPort = 2525;
    mail->SetMailServerName("smtp.corp");
    mail->SetTargets("ops@corp.example,boss@corp.example");
    data.model.store.highestResponseId = 1;
  }

  RowId ResponseRow(std::int16_t id) {
    for (const RowId row : editor.ResponseTree().AllRows()) {
      if (editor.ResponseTree().Level(row) == 2 && editor.ResponseTree().Row(row)->id == id) return row;
    }
    return TreeRowTree::kNoRow;
  }
  RowId KindRow() {
    for (const RowId row : editor.ResponseTree().AllRows()) {
      if (editor.ResponseTree().Level(row) == 1) return row;
    }
    return TreeRowTree::kNoRow;
  }
  RowId TargetRow(std::uint32_t value) {
    for (const RowId row : editor.TargetTree().AllRows()) {
      if (static_cast<std::uint32_t>(editor.TargetTree().Row(row)->id) == value) return row;
    }
    return TreeRowTree::kNoRow;
  }
  // A new program response through the pages up to Targets.
  void NewProgram(const std::string& name, const std::string& program = "/usr/bin/logger") {
    editor.ShowOverview();
    ASSERT_TRUE(editor.StartNew());
    editor.State().Set("Name_Name", name);
    editor.State().SetInt("ResponseType", 1);
    ASSERT_TRUE(editor.Next().passed);
    editor.State().SetBool("Trigger_Tres", true);
    ASSERT_TRUE(editor.Next().passed);
    ASSERT_EQ(editor.Page(), ResponsePage::kProcess);
    editor.State().Set("ProcessName", program);
    editor.InsertPlaceholder(1);
    editor.InsertPlaceholder(4);
    ASSERT_TRUE(editor.Next().passed);
    ASSERT_EQ(editor.Page(), ResponsePage::kTargets);
  }

  // A new response of this type (0 mail, 1 program) through the Name and
  // Trigger pages.
  void NewUpToItsKindPage(const std::string& name, int type) {
    editor.ShowOverview();
    ASSERT_TRUE(editor.StartNew());
    editor.State().Set("Name_Name", name);
    editor.State().SetInt("ResponseType", type);
    ASSERT_TRUE(editor.Next().passed);
    editor.State().SetBool("Trigger_Tres", true);
    ASSERT_TRUE(editor.Next().passed);
    ASSERT_EQ(editor.Page(), type == 0 ? ResponsePage::kEmail : ResponsePage::kProcess);
  }

  test::EditorModel data;
  test::FakeEditorHost host{data};
  ResponseEditor editor{host};
  DynamicData* alpha = nullptr;
  DynamicData* beta = nullptr;
  ResponseObject* mail = nullptr;
};

TEST_F(ResponseEditorTest, ANewProgramResponseIsSavedWithItsTargetsBeforeTheRecord) {
  NewProgram("Log it");
  editor.TargetClicked(TargetRow(100), true);
  EXPECT_EQ(editor.TargetCaption(), "Response target selection  (1 devices and users.)");
  editor.Next();
  EXPECT_EQ(editor.Page(), ResponsePage::kOverview);
  EXPECT_EQ(editor.SavedId(), 2);
  const ResponseObject* saved = data.model.FindResponse(2, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Kind(), kResponseKindProcess);
  EXPECT_EQ(saved->Targets(), "/usr/bin/logger,,\"%device %severity \"");
  EXPECT_EQ(saved->Image().revision, 1);
  EXPECT_EQ(data.CommittedKinds(), (std::vector<std::string>{"DD_Monitor", "Response"}));
  int direct = 0;
  int domains = 0;
  CountResponseTargets(data.model, 2, direct, domains);
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(host.busyCount, 0);
  // The next new response shows the type chosen last.
  ASSERT_TRUE(editor.StartNew());
  EXPECT_EQ(editor.State().Int("ResponseType"), 1);
}

TEST_F(ResponseEditorTest, EveryPageCheckNamesItsControl) {
  struct Step {
    std::string name;
    std::string value;
  };
  ASSERT_TRUE(editor.StartNew());
  EXPECT_EQ(editor.State().Int("ResponseType"), 1);  // the form's first choice
  PageCheck check = editor.Next();
  EXPECT_EQ(check.message, "Please enter a name for this event");
  EXPECT_EQ(check.focus, "Name_Name");
  editor.State().Set("Name_Name", "Mail");
  editor.State().SetInt("ResponseType", 0);
  ASSERT_TRUE(editor.Next().passed);
  check = editor.Next();
  EXPECT_EQ(check.message, "One or more trigger conditions must be set");
  editor.State().SetBool("Trigger_Occ", true);
  editor.State().SetBool("EventDevice", false);
  editor.State().SetBool("EventUser", false);
  EXPECT_EQ(editor.Next().message, "The response most be configured to respond to either device or user events");
  editor.State().SetBool("EventUser", true);
  editor.State().SetInt("ResponseType", -1);
  check = editor.Next();
  EXPECT_EQ(check.message, "Please select an event type");
  EXPECT_EQ(check.focus, "ResponseType");
  editor.State().SetInt("ResponseType", 0);
  ASSERT_TRUE(editor.Next().passed);
  ASSERT_EQ(editor.Page(), ResponsePage::kEmail);
  check = editor.Next();
  EXPECT_EQ(check.message, "Cannot continue without mail recipients");
  EXPECT_EQ(check.focus, "MailAddress");
  editor.State().Set("MailAddress", "a@b.c");
  ASSERT_TRUE(editor.AddAddress());
  editor.State().SetBool("SMTP_Custom", true);
  EXPECT_EQ(editor.Next().message, "Please enter a mail server name");
  editor.State().Set("ServerName", "smtp");
  editor.State().SetInt("Port", 65536);
  EXPECT_EQ(editor.Next().focus, "Port");
  editor.State().SetInt("Port", 65535);
  EXPECT_TRUE(editor.Next().passed);

  editor.Cancel();
  ASSERT_TRUE(editor.StartNew());
  editor.State().Set("Name_Name", "Run");
  editor.State().SetInt("ResponseType", 1);
  editor.Next();
  editor.State().SetBool("Trigger_Time", true);
  ASSERT_TRUE(editor.Next().passed);
  EXPECT_EQ(editor.Next().message, "Please enter a process to run");
  editor.State().Set("ProcessName", "restart.sh");
  check = editor.Next();
  EXPECT_EQ(check.message, "Please enter the full path of the process to run");
  EXPECT_EQ(check.focus, "ProcessName");
  editor.State().Set("ProcessName", "/opt/restart.sh");
  editor.State().SetInt("ParameterLength", 65536);
  EXPECT_EQ(editor.Next().focus, "ParameterLength");
  editor.State().SetInt("ParameterLength", 65535);
  EXPECT_TRUE(editor.Next().passed);
  EXPECT_EQ(host.messages.shown.size(), 10u);
}

TEST_F(ResponseEditorTest, AddressesAreCheckedByThePositionsOfAtAndTheLastPoint) {
  struct Case {
    std::string address;
    bool accepted;
  };
  for (const Case& c : {Case{"a@b.c", true}, Case{"@b.c", false}, Case{"a@.c", false}, Case{"a@bc", false},
                        Case{"a.b@c", false}, Case{"first.last@corp.example", true}, Case{"a@b.c.", true}}) {
    EXPECT_EQ(IsAcceptedMailAddress(c.address), c.accepted) << c.address;
  }
  editor.ShowOverview();
  ASSERT_TRUE(editor.StartNew());
  editor.State().Set("MailAddress", "z@b.c");
  EXPECT_TRUE(editor.AddAddress());
  editor.State().Set("MailAddress", "a@b.c");
  EXPECT_TRUE(editor.AddAddress());
  editor.State().Set("MailAddress", "A@B.C");  // listed already, in other letters
  EXPECT_FALSE(editor.AddAddress());
  editor.State().Set("MailAddress", "@b.c");
  EXPECT_FALSE(editor.AddAddress());
  ASSERT_EQ(host.messages.shown.size(), 1u);
  EXPECT_EQ(host.messages.shown[0].text, "Address not valid");
  EXPECT_EQ(host.messages.shown[0].caption, "Error");
  EXPECT_EQ(editor.Addresses(), (std::vector<std::string>{"a@b.c", "z@b.c"}));
  editor.DeleteAddresses({0});
  EXPECT_EQ(editor.Addresses(), std::vector<std::string>{"z@b.c"});
}

TEST_F(ResponseEditorTest, ACopyOfAMailResponseStartsWithoutAddressesOnTheDefaultServer) {
  editor.ShowOverview();
  editor.SelectRow(ResponseRow(1));
  ASSERT_TRUE(editor.StartEdit(false));
  EXPECT_FALSE(editor.TypeEnabled());  // a saved response keeps its kind
  editor.Next();
  ASSERT_TRUE(editor.Next().passed);
  ASSERT_EQ(editor.Page(), ResponsePage::kEmail);
  EXPECT_EQ(editor.Addresses(), (std::vector<std::string>{"boss@corp.example", "ops@corp.example"}));
  EXPECT_TRUE(editor.State().Bool("SMTP_Custom"));
  EXPECT_EQ(editor.State().Int("Port"), 2525);
  // Previous, then Next: the page is filled again from the working record,
  // which holds what the page held when it was left.
  editor.State().Set("MailAddress", "new@corp.example");
  editor.AddAddress();
  editor.Previous();
  editor.Next();
  EXPECT_EQ(editor.Addresses(),
            (std::vector<std::string>{"boss@corp.example", "new@corp.example", "ops@corp.example"}));
  editor.Cancel();

  editor.SelectRow(ResponseRow(1));
  ASSERT_TRUE(editor.StartEdit(true));
  EXPECT_TRUE(editor.TypeEnabled());
  EXPECT_EQ(editor.State().Text("Name_Name"), "Copy of Page the admins");
  editor.Next();
  editor.Next();
  EXPECT_TRUE(editor.Addresses().empty());
  EXPECT_FALSE(editor.State().Bool("SMTP_Custom"));
  EXPECT_EQ(editor.State().Int("Port"), 25);
  // Chosen as a program instead, the copied text reads as program, folder,
  // parameters.
  editor.Cancel();
  editor.SelectRow(ResponseRow(1));
  ASSERT_TRUE(editor.StartEdit(true));
  editor.Next();
  editor.State().SetInt("ResponseType", 1);
  editor.Next();
  ASSERT_EQ(editor.Page(), ResponsePage::kProcess);
  EXPECT_EQ(editor.State().Text("ProcessName"), "ops@corp.example");
  EXPECT_EQ(editor.State().Text("StartDir"), "boss@corp.example");
}

TEST_F(ResponseEditorTest, KindRowsIgnoreEditAndDeleteAndAnUnusedResponseIsDeleted) {
  editor.ShowOverview();
  EXPECT_EQ(editor.SelectRow(KindRow()), 1);
  EXPECT_FALSE(editor.StartEdit(false));
  EXPECT_EQ(editor.Delete(), "none");
  EXPECT_EQ(editor.Page(), ResponsePage::kOverview);
  alpha->AddResponseId(1);
  editor.SelectRow(ResponseRow(1));
  EXPECT_EQ(editor.DetailsCaption(), "Details (1 devices, 0 domains)");
  EXPECT_EQ(editor.Delete(), "in-use");
  EXPECT_EQ(host.messages.shown.back().text, "This response is currently in use, and cannot be deleted.");
  alpha->RemoveResponseId(1);
  editor.SelectRow(ResponseRow(1));
  host.messages.answers.push_back(MessageResult::kNo);
  EXPECT_EQ(editor.Delete(), "cancelled");
  host.messages.answers.push_back(MessageResult::kYes);
  EXPECT_EQ(editor.Delete(), "deleted");
  EXPECT_EQ(data.model.FindResponse(1, true), nullptr);
  EXPECT_EQ(data.CommittedKinds(), std::vector<std::string>{"Response"});
}

TEST_F(ResponseEditorTest, SavingWithoutCheckedTargetsOrAsATemplateRemovesItEverywhere) {
  alpha->AddResponseId(1);
  data.model.FindDomain(5)->AddResponseId(1);
  editor.ShowOverview();
  editor.SelectRow(ResponseRow(1));
  ASSERT_TRUE(editor.StartEdit(false));
  editor.State().SetBool("Name_Template", true);
  editor.Next();
  editor.Next();
  editor.Next();
  ASSERT_EQ(editor.Page(), ResponsePage::kTargets);
  EXPECT_FALSE(editor.TargetsEnabled());
  EXPECT_EQ(editor.TargetCaption(), "Targets cannot be set on Templates");
  editor.Next();
  int direct = 0;
  int domains = 0;
  CountResponseTargets(data.model, 1, direct, domains);
  EXPECT_EQ(direct + domains, 0);
  EXPECT_TRUE(data.model.FindResponse(1, true)->HasOption(kResponseTemplate));
  EXPECT_EQ(data.model.FindResponse(1, true)->Image().revision, 3);
}

// The name, the mail server and the sender take what their fields store,
// in bytes: a text that fits is stored whole; one that does not is refused
// on Next with what it would take (the window's edits stop typing at the
// field's end: a name of 40 letters is taken as its first 31).
TEST_F(ResponseEditorTest, EachTextFitsItsFieldOrIsRefusedWithItsSize) {
  ASSERT_EQ(ResponsePageTexts().size(), 3u);
  for (const PageText& text : ResponsePageTexts()) {
    for (const test::RoomText& t : test::TextsAround(text.room)) {
      SCOPED_TRACE(std::string(text.control) + ": " + t.what);
      host.messages.shown.clear();
      const std::string control = text.control;
      PageCheck check;
      if (control == "Name_Name") {
        editor.ShowOverview();
        ASSERT_TRUE(editor.StartNew());
        editor.State().Set("Name_Name", t.text);
        editor.State().SetInt("ResponseType", 0);
        check = editor.Next();
      } else {
        NewUpToItsKindPage("Mail", 0);
        editor.State().Set("MailAddress", "ops@corp.example");
        ASSERT_TRUE(editor.AddAddress());
        editor.State().SetBool("SMTP_Custom", true);
        editor.State().SetInt("Port", 25);
        editor.State().Set("ServerName", "smtp.corp.example");
        editor.State().Set(control, t.text);
        check = editor.Next();
      }
      EXPECT_EQ(check.passed, t.fits);
      if (!t.fits) {
        EXPECT_EQ(check.message, std::string(text.what) + " would take " + std::to_string(t.text.size()) +
                                     " bytes; at most " + std::to_string(text.room) + " are stored");
        EXPECT_EQ(check.focus, control);
        ASSERT_FALSE(host.messages.shown.empty());
        EXPECT_EQ(host.messages.shown.back().text, check.message);
        continue;
      }
      while (editor.Page() != ResponsePage::kOverview) {
        if (editor.Page() == ResponsePage::kTrigger) editor.State().SetBool("Trigger_Tres", true);
        if (editor.Page() == ResponsePage::kEmail && editor.Addresses().empty()) {
          editor.State().Set("MailAddress", "ops@corp.example");
          ASSERT_TRUE(editor.AddAddress());
        }
        ASSERT_TRUE(editor.Next().passed);
      }
      const ResponseObject* saved = data.model.FindResponse(editor.SavedId(), false);
      ASSERT_NE(saved, nullptr);
      const std::string stored = control == "Name_Name"    ? saved->GetName()
                                 : control == "ServerName" ? saved->MailServerName()
                                                           : saved->MailSender();
      EXPECT_EQ(stored, t.text);
    }
  }
}

// The recipients are kept joined in one field: 32 addresses of 31 bytes
// fill its 1023 bytes exactly; the next address is refused whole, saying
// why, and the saved list is the one shown, never cut mid-address.
TEST_F(ResponseEditorTest, ARecipientThatWouldNotFitIsRefusedWholeAndNoneIsCut) {
  NewUpToItsKindPage("Everyone", 0);
  const auto address = [](int i, const std::string& letters) {
    std::string local = (i < 10 ? "desk0" : "desk") + std::to_string(i) + "-" + letters;
    return local + std::string(31 - 13 - local.size(), 'x') + "@corp.example";
  };
  for (int i = 0; i < 31; ++i) {
    editor.State().Set("MailAddress", address(i, ""));
    ASSERT_EQ(address(i, "").size(), 31u);
    ASSERT_TRUE(editor.AddAddress()) << i;
  }
  // 31 addresses take 991 bytes; one of 32 bytes, its last letter of two
  // bytes straddling the field's end, would take 1024.
  const std::string straddling = "desk31-" + std::string(10, 'x') + "\xC3\xAB" + "@corp.example";
  ASSERT_EQ(straddling.size(), 32u);
  editor.State().Set("MailAddress", straddling);
  EXPECT_FALSE(editor.AddAddress());
  ASSERT_EQ(host.messages.shown.size(), 1u);
  EXPECT_EQ(host.messages.shown[0].text, "Not added: the recipients would take 1024 bytes; at most 1023 are stored");
  EXPECT_EQ(editor.Addresses().size(), 31u);
  editor.State().Set("MailAddress", address(31, "zo\xC3\xAB"));
  ASSERT_TRUE(editor.AddAddress()) << "1023 bytes fit";
  editor.State().Set("MailAddress", "a@b.c");
  EXPECT_FALSE(editor.AddAddress());
  EXPECT_EQ(host.messages.shown.back().text, "Not added: the recipients would take 1029 bytes; at most 1023 are stored");
  const std::vector<std::string> shown = editor.Addresses();
  ASSERT_EQ(shown.size(), 32u);
  ASSERT_TRUE(editor.Next().passed);
  ASSERT_TRUE(editor.Next().passed);
  const ResponseObject* saved = data.model.FindResponse(editor.SavedId(), false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Targets().size(), 1023u);
  EXPECT_EQ(ParseCommaText(saved->Targets()), shown);
}

// The program, its folder and its parameters share one field as a comma
// text: what would not fit with the others is refused, whether a
// placeholder, a browser's choice or a text that stands on the page, and
// what fits is saved whole.
TEST_F(ResponseEditorTest, TheProcessTextsShareTheirFieldAndWhatWouldNotFitIsRefused) {
  NewUpToItsKindPage("Run", 1);
  // "/p", an empty folder and 1019 letters: "/p,,aaa..." takes 1023 bytes.
  editor.State().Set("ProcessName", "/p");
  const std::string parameters(1019, 'a');
  editor.State().Set("Param", parameters);
  EXPECT_EQ(ProcessTextUse("/p", "", parameters), 1023u);
  editor.InsertPlaceholder(1);  // "%device " has a blank: quoted, 1033 bytes
  EXPECT_EQ(editor.State().Text("Param"), parameters);
  ASSERT_EQ(host.messages.shown.size(), 1u);
  EXPECT_EQ(host.messages.shown[0].text,
            "The program, startup directory and parameters would take 1033 bytes; at most 1023 are stored");
  EXPECT_FALSE(editor.PutProcessText("StartDir", "/tmp"));
  EXPECT_EQ(editor.State().Text("StartDir"), "");
  EXPECT_TRUE(editor.PutProcessText("ProcessName", " /q "));  // saved without its blanks

  editor.State().Set("Param", parameters + "b");
  editor.Previous();
  EXPECT_EQ(editor.Page(), ResponsePage::kProcess) << "the record would keep the text cut";
  const PageCheck refused = editor.Next();
  EXPECT_FALSE(refused.passed);
  EXPECT_EQ(refused.focus, "Param");
  EXPECT_EQ(refused.message,
            "The program, startup directory and parameters would take 1024 bytes; at most 1023 are stored");
  editor.State().Set("Param", parameters);
  ASSERT_TRUE(editor.Next().passed);
  ASSERT_TRUE(editor.Next().passed);
  const ResponseObject* saved = data.model.FindResponse(editor.SavedId(), false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Targets(), "/q,," + parameters);
}

// Saving used to drop the pairings the targets had approved: taking the
// response off every target purges them.
TEST_F(ResponseEditorTest, ResavingKeepsThePairingsOfTargetsThatStay) {
  mail->Image().options |= kResponseApprovedPairsOnly;
  for (DynamicData* node : {alpha, beta}) {
    node->AddMonitorId(1);
    node->AddResponseId(1);
  }
  Pairings::Add(data.model.PairingChain(), 100, false, 1, 1);
  Pairings::Add(data.model.PairingChain(), 101, false, 1, 1);
  editor.ShowOverview();
  editor.SelectRow(ResponseRow(1));
  ASSERT_TRUE(editor.StartEdit(false));
  editor.State().Set("Name_Name", "Renamed");
  editor.Next();
  editor.Next();
  editor.Next();
  ASSERT_EQ(editor.Page(), ResponsePage::kTargets);
  editor.TargetClicked(TargetRow(101), false);
  editor.Next();
  EXPECT_TRUE(Pairings::Contains(data.model.PairingChain(), 100, false, 1, 1));
  EXPECT_FALSE(Pairings::Contains(data.model.PairingChain(), 101, false, 1, 1));
  const std::vector<std::string> kinds = data.CommittedKinds();
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[kinds.size() - 2], "MonResPair");
  EXPECT_EQ(kinds.back(), "Response");
}

TEST_F(ResponseEditorTest, RefusedCommitsAndAFullIdRangeAreReported) {
  data.model.store.highestResponseId = 0x7FFF;
  NewProgram("Late");
  editor.Next();
  EXPECT_EQ(host.messages.shown.back().text, "No more response ids are available in this database");
  EXPECT_EQ(data.model.FindResponseByName("Late", true), nullptr);
  editor.Cancel();

  data.model.store.highestResponseId = 1;
  data.DenyCommits();
  NewProgram("Unsent");
  editor.Next();
  EXPECT_NE(editor.CommitWarning().find("the write-access list"), std::string::npos) << editor.CommitWarning();
  EXPECT_EQ(editor.StatusPanel3().rfind("Not sent: ", 0), 0u);
  EXPECT_NE(data.model.FindResponseByName("Unsent", true), nullptr);  // the model keeps the change
}

TEST_F(ResponseEditorTest, ImportAndNewAreOfferedOnlyOnTheOverviewWhileChangesAreAllowed) {
  editor.ShowOverview();
  EXPECT_TRUE(editor.ImportEnabled());
  host.changeDenied = true;
  EXPECT_FALSE(editor.ImportEnabled());
  EXPECT_FALSE(editor.StartNew());
  host.changeDenied = false;
  ASSERT_TRUE(editor.StartNew());
  EXPECT_FALSE(editor.ImportEnabled());
  EXPECT_EQ(host.busyCount, 1);
  editor.Close();
  EXPECT_EQ(host.busyCount, 0);
}

}  // namespace
}  // namespace qv
