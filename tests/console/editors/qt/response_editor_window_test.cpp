// The response editor off screen, over a database mounted by the console's
// settings object, opened through the window-kind registry as "Responses"
// opens it.
#include "console/editors/qt/response_editor_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/base/comma_text.h"
#include "common/model/engine_data.h"
#include "common/records/response_object.h"
#include "console/framework/busy_count_token.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "tests/console/editors/room_texts.h"
#include "tests/console/editors/qt/editor_window_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/qt/type_text.h"

namespace qv {
namespace {

class ResponseWindowTest : public test::EditorWindowFixture {
 protected:
  ResponseWindowTest() {
    ResponseObject mail;
    mail.Image().id = 1;
    mail.Image().kind = kResponseKindMail;
    mail.Image().revision = 1;
    mail.Image().options = kResponseTriggerSeverity;
    mail.SetName("Page the admins");
    mail.SetTargets("ops@corp.example");
    builder.AddResponse(mail);
    builder.settings.highestResponseId = 1;
    Start();
  }
  TResponseEditor* Open() { return EditorWindowFixture::Open<TResponseEditor>(13); }
  template <typename T>
  T* Find(TResponseEditor& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
  }
};

// The response's texts stop at their fields, in bytes on a whole letter
// (a name of 40 letters is taken as its first 31); the program, folder and
// parameters share the record's joined field, each taking what the others
// leave; the save stores what the edits show.
TEST_F(ResponseWindowTest, TheTextsStopAtTheirFieldsAndTheProcessTextsShareOne) {
  TResponseEditor* window = Open();
  window->NewClick();
  auto* name = Find<QLineEdit>(*window, "Name_Name");
  QTest::keyClicks(name, QString(40, QLatin1Char('n')));
  EXPECT_EQ(name->text(), QString(31, QLatin1Char('n')));
  name->clear();
  const QString zoe = QString::fromStdString(test::kZoe);
  test::TypeText(name, zoe.repeated(4));
  EXPECT_EQ(name->text(), zoe.repeated(3) + QStringLiteral("Z"));
  Find<QButtonGroup>(*window, "ResponseTypeGroup")->button(1)->setChecked(true);
  window->NextClick();
  Find<QCheckBox>(*window, "Trigger_Tres")->setChecked(true);
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Process");
  auto* program = Find<QLineEdit>(*window, "ProcessName");
  auto* folder = Find<QLineEdit>(*window, "StartDir");
  auto* parameters = Find<QLineEdit>(*window, "Param");
  test::TypeText(program, QStringLiteral("/usr/bin/logger"));
  // "/usr/bin/logger,," takes 17 bytes: the parameters get the other 1006.
  test::TypeText(parameters, QString(1100, QLatin1Char('a')));
  EXPECT_EQ(parameters->text(), QString(1006, QLatin1Char('a')));
  test::TypeText(folder, QStringLiteral("/tmp"));
  EXPECT_EQ(folder->text(), QString()) << "no room left";
  for (int i = 0; i < 4; ++i) QTest::keyClick(parameters, Qt::Key_Backspace);
  test::TypeText(folder, QStringLiteral("/tmp"));
  EXPECT_EQ(folder->text(), QStringLiteral("/tmp")) << "the 1023 bytes filled again";
  // A blank would have the parameters quoted: three bytes with its quotes.
  test::TypeText(parameters, QStringLiteral(" "));
  EXPECT_EQ(parameters->text(), QString(1002, QLatin1Char('a')));
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Targets");
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Overview");
  const ResponseObject* saved = settings->Model()->FindResponse(2, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetName(), (zoe.repeated(3) + QStringLiteral("Z")).toStdString());
  EXPECT_EQ(saved->Targets(), "/usr/bin/logger,/tmp," + std::string(1002, 'a'));
}

// The mail server and the sender stop at their 63 bytes; an address that
// the joined recipients could not take is refused with the bytes it would
// need, and the recipients saved are those shown.
TEST_F(ResponseWindowTest, TheMailTextsStopAtTheirFieldsAndARecipientTooManyIsRefused) {
  TResponseEditor* window = Open();
  window->NewClick();
  Find<QLineEdit>(*window, "Name_Name")->setText("Everyone");
  Find<QButtonGroup>(*window, "ResponseTypeGroup")->button(0)->setChecked(true);
  window->NextClick();
  Find<QCheckBox>(*window, "Trigger_Tres")->setChecked(true);
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Email");
  Find<QRadioButton>(*window, "SMTP_Custom")->setChecked(true);
  auto* server = Find<QLineEdit>(*window, "ServerName");
  test::TypeText(server, QString(40, QChar(0x00EB)) + QStringLiteral("ab"));
  EXPECT_EQ(server->text(), QString(31, QChar(0x00EB)) + QStringLiteral("a"));
  auto* sender = Find<QLineEdit>(*window, "SenderName");
  const QString zoe = QString::fromStdString(test::kZoe);
  test::TypeText(sender, zoe.repeated(7));  // 60 bytes, then "Zo": "ë" would end on the 64th
  EXPECT_EQ(sender->text(), zoe.repeated(6) + QStringLiteral("Zo"));
  auto* address = Find<QLineEdit>(*window, "MailAddress");
  std::vector<std::string> added;
  for (int i = 0; i < 32; ++i) {
    // 31 bytes each: 32 of them and their commas fill the 1023 bytes.
    const std::string text = "desk" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "-xxxxxxxxxxx@corp.example";
    ASSERT_EQ(text.size(), 31u);
    address->setText(QString::fromStdString(text));
    window->AddAddressClick();
    added.push_back(text);
  }
  ASSERT_EQ(window->AddressList().count(), 32);
  EXPECT_TRUE(services.messages.shown.empty());
  address->setText(QStringLiteral("a@b.c"));
  window->AddAddressClick();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, "Not added: the recipients would take 1029 bytes; at most 1023 are stored");
  EXPECT_EQ(window->AddressList().count(), 32);
  EXPECT_EQ(address->text(), QStringLiteral("a@b.c")) << "kept for the user to change";
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Targets");
  window->NextClick();
  const ResponseObject* saved = settings->Model()->FindResponse(2, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->MailServerName(), (QString(31, QChar(0x00EB)) + QStringLiteral("a")).toStdString());
  EXPECT_EQ(saved->MailSender(), (zoe.repeated(6) + QStringLiteral("Zo")).toStdString());
  EXPECT_EQ(ParseCommaText(saved->Targets()), added);
}

TEST_F(ResponseWindowTest, TheOrderOpensTheOverviewAndAMailResponseIsSavedThroughThePages) {
  TResponseEditor* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Response Wizard");
  EXPECT_EQ(window->StatusPanel(0).text(), "1 responses");
  window->NewClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Name");
  // The first new response shows "Process (command, program etc)".
  EXPECT_EQ(Find<QButtonGroup>(*window, "ResponseTypeGroup")->checkedId(), 1);
  Find<QLineEdit>(*window, "Name_Name")->setText("Night shift");
  Find<QButtonGroup>(*window, "ResponseTypeGroup")->button(0)->setChecked(true);
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Trigger");
  EXPECT_FALSE(Find<QSpinBox>(*window, "TresholdLevel")->isEnabled());
  Find<QCheckBox>(*window, "Trigger_Tres")->setChecked(true);
  EXPECT_TRUE(Find<QSpinBox>(*window, "TresholdLevel")->isEnabled());
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Email");
  EXPECT_FALSE(Find<QWidget>(*window, "ServerName")->isEnabled());  // the default server
  EXPECT_EQ(Find<QSpinBox>(*window, "Port")->value(), 25);  // not the Trigger page's last spin box
  Find<QLineEdit>(*window, "MailAddress")->setText("night@corp.example");
  window->AddAddressClick();
  Find<QLineEdit>(*window, "MailAddress")->setText("desk@corp.example");
  window->AddAddressClick();
  ASSERT_EQ(window->AddressList().count(), 2);
  EXPECT_EQ(window->AddressList().item(0)->text(), "desk@corp.example");
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Targets");
  EXPECT_EQ(window->NextButton().text(), "Save");
  window->NextClick();
  EXPECT_EQ(window->Pages().currentWidget()->objectName(), "Overview");
  const ResponseObject* saved = settings->Model()->FindResponseByName("Night shift", false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Targets(), "desk@corp.example,night@corp.example");
  EXPECT_EQ(saved->Id(), 2);
  EXPECT_EQ(window->StatusPanel(0).text(), "2 responses");
}

// The overview's roots count the responses under them (two mail responses
// read "Responses (2)", not the one kind group), and the Name page's choice
// is the response's type.
TEST_F(ResponseWindowTest, TheOverviewCountsItsResponsesAndTheNamePageAsksTheResponseType) {
  TResponseEditor* window = Open();
  ASSERT_NE(window, nullptr);
  const auto roots = [&] {
    const QAbstractItemModel& list = *Find<QAbstractItemView>(*window, "DeviceList")->model();
    std::vector<std::string> captions;
    for (int i = 0; i < list.rowCount(); ++i) captions.push_back(list.index(i, 0).data().toString().toStdString());
    return captions;
  };
  EXPECT_EQ(roots(), (std::vector<std::string>{"Responses (1)", "Templates (0)"}));
  // A second mail response, beside the stored one in the same kind group.
  window->NewClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Name");
  EXPECT_EQ(Find<QGroupBox>(*window, "ResponseType")->title(), "Response type");
  Find<QLineEdit>(*window, "Name_Name")->setText("Night shift");
  Find<QButtonGroup>(*window, "ResponseTypeGroup")->button(0)->click();
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Trigger");
  Find<QCheckBox>(*window, "Trigger_Tres")->setChecked(true);  // a response needs a trigger condition
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Email");
  Find<QLineEdit>(*window, "MailAddress")->setText("night@corp.example");
  window->AddAddressClick();
  window->NextClick();
  ASSERT_EQ(window->NextButton().text(), "Save");
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Overview");
  EXPECT_EQ(window->StatusPanel(0).text(), "2 responses");
  EXPECT_EQ(roots(), (std::vector<std::string>{"Responses (2)", "Templates (0)"}));
}

TEST_F(ResponseWindowTest, ExportAndImportGoThroughTheFileDialogs) {
  TResponseEditor* window = Open();
  ASSERT_TRUE(window->SelectResponse(1));
  const std::filesystem::path chosen = home.Path() / "page";
  services.files.saveAnswer = chosen.string();
  window->ExportClick();
  ASSERT_TRUE(std::filesystem::exists(chosen.string() + ".yrf"));
  EXPECT_EQ(services.files.asked.back(),
            "Export Quorvantis Response|Quorvantis Response File|*.yrf|All file types|*.*");
  services.files.openAnswer = chosen.string() + ".yrf";
  window->ImportClick();
  EXPECT_NE(settings->Model()->FindResponseByName("Page the admins (2)", false), nullptr);
  EXPECT_EQ(services.messages.shown.back().text,
            "A response with the same name already exists. The new name has been appended with (2)");
  EXPECT_EQ(window->StatusPanel(0).text(), "2 responses");
}

// "Import": an unknown type is refused with its reason, numbers out of range
// are named.
TEST_F(ResponseWindowTest, TheImportSaysWhatItRefusesAndWhatItChanged) {
  TResponseEditor* window = Open();
  ASSERT_NE(window, nullptr);
  const auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = (home.Path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const std::string head = "Quorvantis Response File\r\nYRF Revision Min=1\r\n";
  services.files.openAnswer = write("odd.yrf", head + "Type=5\r\nName=Odd\r\n");
  window->ImportAction().trigger();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text,
            "The response type 5 is unknown to this version of Quorvantis. The response was not imported.");
  EXPECT_EQ(window->StatusPanel(0).text(), "1 responses");
  services.messages.shown.clear();
  services.files.openAnswer = write("loud.yrf", head + "Type=1\r\nName=Loud\r\nThreshold=65535\r\nValue=70000\r\n");
  window->ImportAction().trigger();
  EXPECT_EQ(window->StatusPanel(0).text(), "2 responses");
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text,
            "Values of the file that a response cannot hold were changed:\nThreshold: 65535 lies outside 0 to 99; 99 "
            "was used\nValue: 70000 lies outside 0 to 65535; 65535 was used");
  const ResponseObject* loud = settings->Model()->FindResponseByName("Loud", false);
  ASSERT_NE(loud, nullptr);
  EXPECT_EQ(loud->Image().severity, 99);
  EXPECT_EQ(loud->Image().mailPort, 65535u);
}

TEST_F(ResponseWindowTest, AProgramPageLinkAppendsItsPlaceholder) {
  TResponseEditor* window = Open();
  window->NewClick();
  Find<QLineEdit>(*window, "Name_Name")->setText("Run");
  window->NextClick();
  Find<QCheckBox>(*window, "Trigger_Occ")->setChecked(true);
  window->NextClick();
  ASSERT_EQ(window->Pages().currentWidget()->objectName(), "Process");
  Find<QLineEdit>(*window, "Param")->setText("-v ");
  emit Find<QLabel>(*window, "Insert1")->linkActivated("#");
  emit Find<QLabel>(*window, "Insert6")->linkActivated("#");
  EXPECT_EQ(Find<QLineEdit>(*window, "Param")->text(), "-v %device %time ");
  services.files.openAnswer = "/usr/bin/logger";
  window->BrowseProgramClick();
  EXPECT_EQ(Find<QLineEdit>(*window, "ProcessName")->text(), "/usr/bin/logger");
}

// The mail page's "Connect as" list takes the Escape that closes it; the
// response being edited is asked about however the window closes.
TEST_F(ResponseWindowTest, EscapeClosesTheListOnlyAndAnUnsavedEditIsAskedAbout) {
  TResponseEditor* window = Open();
  EXPECT_FALSE(window->HasUnappliedChanges());
  test::FindAction(*window, "New")->trigger();
  QTest::keyClicks(Find<QLineEdit>(*window, "Name_Name"), "Night shift");
  Find<QButtonGroup>(*window, "ResponseTypeGroup")->button(0)->click();
  QTest::mouseClick(&window->NextButton(), Qt::LeftButton);
  Find<QCheckBox>(*window, "Trigger_Tres")->click();
  QTest::mouseClick(&window->NextButton(), Qt::LeftButton);
  ASSERT_EQ(window->Pages().currentWidget()->objectName().toStdString(), "Email");
  Find<QRadioButton>(*window, "SMTP_Custom")->click();
  test::ExpectEscapeClosesOnlyTheList(*window, *Find<QComboBox>(*window, "SecLogin"));
  test::ExpectClosesAskAboutUnappliedChanges(
      *window, services.messages, [&] { return window->Pages().currentWidget()->objectName() == "Email"; },
      [&] { test::FindAction(*window, "Close")->trigger(); });
}

}  // namespace
}  // namespace qv
