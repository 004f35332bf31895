#include "console/framework/qt/qt_console_services.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qt/answer_next_dialog.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(QtTrayServiceTest, ClicksReachTheHandlerAndTheMenuRunsItsItems) {
  QtTrayService tray;
  std::vector<std::string> seen;
  tray.SetClickHandler([&seen](TrayClick click) { seen.push_back(click == TrayClick::kLeft ? "left" : "right"); });
  tray.SetMenu({{"Show", [&seen] { seen.push_back("Show"); }}, {"Exit", [&seen] { seen.push_back("Exit"); }}});

  emit tray.Icon()->activated(QSystemTrayIcon::Trigger);
  emit tray.Icon()->activated(QSystemTrayIcon::Context);
  emit tray.Icon()->activated(QSystemTrayIcon::DoubleClick);  // neither button's release
  QMenu* menu = tray.Icon()->contextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->iconText(), "Exit");
  menu->actions()[0]->trigger();
  EXPECT_EQ(seen, (std::vector<std::string>{"left", "right", "Show"}));

  // A new menu replaces the old one; an empty handler hears nothing.
  tray.SetMenu({});
  EXPECT_TRUE(tray.Icon()->contextMenu()->actions().isEmpty());
  tray.SetClickHandler({});
  emit tray.Icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(seen.size(), 3u);
}

using test::AnswerNextDialog;

// A message box opens centred on the window it belongs to: the active one,
// or the main window the service was given when none is active.
TEST(QtMessageBoxServiceTest, ABoxCentresOnItsWindowNotOnTheScreen) {
  QWidget window;
  window.setGeometry(40, 40, 420, 320);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const QRect screen = window.screen()->availableGeometry();
  ASSERT_GT((screen.center() - window.geometry().center()).manhattanLength(), 100)
      << "the window must not sit in the middle of the screen";
  QtMessageBoxService messages;
  QPoint centre;
  QWidget* owner = nullptr;
  AnswerNextDialog<QMessageBox>([&](QMessageBox& box) {
    centre = box.frameGeometry().center();
    owner = box.parentWidget();
    box.accept();
  });
  messages.Show("Saved", "Settings", MessageButtons::kOk, MessageIcon::kInformation);
  EXPECT_EQ(owner, &window);
  EXPECT_LE((centre - window.frameGeometry().center()).manhattanLength(), 4)
      << centre.x() << "," << centre.y();

  // No window active: the main window the service was given.
  window.hide();
  QWidget main;
  main.setGeometry(500, 60, 300, 200);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  messages.owner = &main;
  AnswerNextDialog<QMessageBox>([&](QMessageBox& box) {
    owner = box.parentWidget();
    box.accept();
  });
  messages.Show("Saved", "Settings", MessageButtons::kOk, MessageIcon::kInformation);
  EXPECT_TRUE(owner == &main || owner == QApplication::activeWindow());
}

TEST(QtMessageBoxServiceTest, YesCancelOffersThoseTwoButtonsAndAnswersTheOneClicked) {
  QtMessageBoxService messages;
  const struct {
    QMessageBox::StandardButton click;
    MessageResult expected;
  } cases[] = {{QMessageBox::Yes, MessageResult::kYes}, {QMessageBox::Cancel, MessageResult::kCancel}};
  for (const auto& c : cases) {
    QMessageBox::StandardButtons offered;
    AnswerNextDialog<QMessageBox>([&offered, click = c.click](QMessageBox& box) {
      offered = box.standardButtons();
      box.button(click)->click();
    });
    EXPECT_EQ(messages.Show("Press 'Yes' to confirm", "Confirm", MessageButtons::kYesCancel, MessageIcon::kQuestion),
              c.expected);
    EXPECT_EQ(offered, QMessageBox::Yes | QMessageBox::Cancel);
  }
}

TEST(QtMessageBoxServiceTest, MessagesAndAlertsShowOutsideTextsAsTheyAre) {
  // A device description that looks like markup, in a message box and in
  // a desktop alert.
  const std::string text = "Delete <b>x</b><img src=q>?";
  QtMessageBoxService messages;
  QString shown;
  AnswerNextDialog<QMessageBox>([&shown](QMessageBox& box) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
      if (label->text().contains(QStringLiteral("Delete"))) {
        shown = label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("rich: ") + label->text();
      }
    }
    box.button(QMessageBox::Ok)->click();
  });
  messages.Show(text, "Confirm", MessageButtons::kOk, MessageIcon::kWarning);
  EXPECT_EQ(shown.toStdString(), text);

  QtDesktopAlertService alerts;
  alerts.milliseconds = 0;
  alerts.ShowAlert("<b>srv</b>", text);
  std::vector<std::string> labels;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !(top->windowFlags() & Qt::ToolTip)) continue;
    for (QLabel* label : top->findChildren<QLabel*>()) {
      labels.push_back((label->textFormat() == Qt::PlainText ? "" : "rich: ") + label->text().toStdString());
    }
    top->close();
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"<b>srv</b>", text}));
}

// A second alert takes the place of the first, which would lie under it.
TEST(QtDesktopAlertServiceTest, ANewAlertTakesThePlaceOfTheOneShowing) {
  QtDesktopAlertService alerts;
  alerts.milliseconds = 60000;
  alerts.ShowAlert("Please wait", "Mounting default database");
  alerts.ShowAlert("quorvantis.ydb mounted", "/var/lib/quorvantis/quorvantis.ydb");
  std::vector<std::string> shown;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !(top->windowFlags() & Qt::ToolTip)) continue;
    const QList<QLabel*> labels = top->findChildren<QLabel*>();
    if (!labels.isEmpty()) shown.push_back(labels.front()->text().toStdString());
    top->close();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"quorvantis.ydb mounted"}));
}

TEST(QtFileDialogServiceTest, TheFolderPickerAnswersTheChosenFolderOrNothing) {
  test::TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "target");
  QtFileDialogService files;
  QString startedIn;
  AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
    startedIn = dialog.directory().absolutePath();
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    dialog.setDirectory(QString::fromStdString((folder.Path() / "target").string()));
    static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
  });
  const auto chosen = files.FolderName("Select target directory", folder.Path().string());
  EXPECT_EQ(startedIn.toStdString(), folder.Path().string());
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(std::filesystem::path(*chosen), folder.Path() / "target");

  AnswerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(files.FolderName("Select target directory", folder.Path().string()).has_value());
}

TEST(QtColourDialogServiceTest, TheColourDialogStartsAtTheGivenColourAndAnswersTheChosenOne) {
  QtColourDialogService colours;
  QColor startedAt;
  AnswerNextDialog<QColorDialog>([&startedAt](QColorDialog& dialog) {
    startedAt = dialog.currentColor();
    dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
    dialog.accept();
  });
  const auto chosen = colours.Colour(RichColour{0xBB, 0xFF, 0xFF}, "Filter colour");
  EXPECT_EQ(startedAt, QColor(0xBB, 0xFF, 0xFF));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, (RichColour{0x12, 0x34, 0x56}));

  AnswerNextDialog<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(colours.Colour(RichColour{}, "Filter colour").has_value());
}

// The number of pages of a PDF file ("/Type /Page" objects, not "/Pages").
int PdfPages(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  int pages = 0;
  for (size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1)) {
    if (text.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

TEST(QtPrintServiceTest, AJobPrintsItsTitleAndLinesAndGoesOnToNewPages) {
  test::TempFolder folder;
  PrintJob job{"Quorvantis. Device Information 'pc-01'", {"first line", "second line"}, false};
  {
    QPdfWriter writer(QString::fromStdString((folder.Path() / "short.pdf").string()));
    EXPECT_EQ(QtPrintService::PaintJob(writer, job), 1);
  }
  EXPECT_EQ(PdfPages(folder.Path() / "short.pdf"), 1);

  // A note longer than a page is not cut off: its lines go on overleaf.
  job.lines.assign(400, "a line of the note");
  int pages = 0;
  {
    QPdfWriter writer(QString::fromStdString((folder.Path() / "long.pdf").string()));
    pages = QtPrintService::PaintJob(writer, job);
  }
  EXPECT_GT(pages, 1);
  EXPECT_EQ(PdfPages(folder.Path() / "long.pdf"), pages);
}

TEST(QtPrintServiceTest, ACancelledPrintDialogPrintsNothing) {
  QtPrintService printer;
  bool asked = false;
  AnswerNextDialog<QPrintDialog>([&asked](QPrintDialog& dialog) {
    asked = true;
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
    dialog.reject();
  });
  EXPECT_FALSE(printer.Print({"title", {"line"}, false}));
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace qv
