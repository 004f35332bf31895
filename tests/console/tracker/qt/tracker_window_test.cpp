// The address tracker off screen over a database with identity chains,
// mounted by the console's settings object.
#include "console/tracker/qt/tracker_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/model/engine_data.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/tova_core.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

using test::Day;
using test::IdentityHead;

class TrackerWindowTest : public test::DeviceDatabaseFixture {
 protected:
  TrackerWindowTest() {
    builder.AddNode(test::MakeNode(1, "pc-a", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(2, "pc-b", 1, 0xFFFF));
    bundle = services.Bundle();
  }
  TTrackIP& Open() {
    WriteDatabase();
    test::StoredHistory a;
    a.identities = {IdentityHead(Day(5), 0x0A000007)};
    a.liveIdentity = IdentityHead(Day(11), 0x0A000005);
    StoreHistory("pc-a", a);
    test::StoredHistory b;
    b.liveIdentity = IdentityHead(Day(11), 0x0A000005);
    StoreHistory("pc-b", b);
    Mount();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(5, TTrackIP::Factory(bundle, *settings));
    EXPECT_EQ(core->Dispatch(5, {5, 1, 0, 0}), 1);
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == 5) window = dynamic_cast<TTrackIP*>(entry->window);
    }
    window->Date().setDate(QtDatePicker::ToQDate(Day(1).Decode()));
    return *window;
  }
  ~TrackerWindowTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::vector<int32_t> MainOrders() {
    std::vector<int32_t> commands;
    for (const TovaOrderItem& order : window->Entry().record->TakeOrders()) {
      if (order.group == 0) commands.push_back(order.command);
    }
    return commands;
  }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
  TTrackIP* window = nullptr;
};

TEST_F(TrackerWindowTest, SearchFillsAddressRowsAndBalancesTheBusyCount) {
  TTrackIP& w = Open();
  w.Address().setText("10.0.*.*");
  w.Button1Click();
  EXPECT_TRUE(w.Searching());
  EXPECT_EQ(w.SearchButton().text().toStdString(), "Abort");
  w.RunToEnd();
  EXPECT_FALSE(w.Searching());
  EXPECT_EQ(MainOrders(), (std::vector<int32_t>{1000, 1001}));
  EXPECT_EQ(w.StatusText(0), "Done");
  EXPECT_EQ(w.StatusText(1), "3 devices returned a positive match");
  std::vector<std::string> rows;
  for (const auto row : w.Results().AllRows()) {
    rows.push_back(w.Results().Row(row)->caption + "|" + w.Results().Row(row)->secondText);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"10.0.0.5|2 devices", "|pc-a", "|pc-b", "10.0.0.7|1 devices", "|pc-a"}));
}

// The item of the window's main menu along the captions.
QAction* TrackerMenuItem(QWidget& window, std::initializer_list<const char*> path) {
  auto* bar = window.findChild<QMenuBar*>();
  if (bar == nullptr) return nullptr;
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const char* text : path) {
    found = nullptr;
    for (QAction* action : actions) {
      if (action->text() == QString::fromLatin1(text)) found = action;
    }
    if (found == nullptr) return nullptr;
    if (found->menu() != nullptr) actions = found->menu()->actions();
  }
  return found;
}

// "Options" > "Copy" writes the search and its results; the results' pop-up
// collapses and expands them; Help says so in the status bar.
TEST_F(TrackerWindowTest, CopyPopupAndHelpWorkFromTheirControls) {
  TTrackIP& w = Open();
  w.Address().setText("10.0.*.*");
  w.Button1Click();
  w.RunToEnd();
  const std::string date = QtDatePicker::FromQDate(w.Date().date()).DateText().value_or("");
  ASSERT_FALSE(date.empty());

  QAction* clipboard = TrackerMenuItem(w, {"Options", "Copy", "Clipboard"});
  ASSERT_NE(clipboard, nullptr);
  clipboard->trigger();
  const std::string text = services.clipboard.text;
  const std::string head = "\rAddress tracker\rAddress: 10.0.*.*\rSearch back to: " + date +
                           "\rSearch for: IP\r\rResults: \r\r";
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_NE(text.find("10.0.0.5\t2 devices"), std::string::npos) << text;
  EXPECT_NE(text.find("pc-b"), std::string::npos) << text;
  EXPECT_NE(text.find("\r---------\rQuorvantis Server Monitoring copytime: "), std::string::npos) << text;

  QAction* html = TrackerMenuItem(w, {"Options", "Copy", "HTML"});
  ASSERT_NE(html, nullptr);
  w.Address().setText("10.0.<b>");  // typed text is escaped on the page
  html->trigger();
  ASSERT_FALSE(services.shell.opened.empty());
  const std::filesystem::path file = services.shell.opened.back();
  EXPECT_EQ(file.filename(), "copy.html");
  std::ifstream in(file);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("| Address Tracker</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("10.0.&lt;b&gt;"), std::string::npos) << page;
  EXPECT_EQ(page.find("10.0.<b>"), std::string::npos);
  EXPECT_NE(page.find("<b>Results</b>"), std::string::npos);
  EXPECT_NE(page.find("pc-a"), std::string::npos);

  RowTreeView& view = w.ResultView();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), view.viewport()->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(view.viewport(), &event);
  EXPECT_TRUE(w.ResultPopup().isVisible());
  w.ResultPopup().hide();
  const QModelIndex top = view.model()->index(0, 0);
  ASSERT_TRUE(view.isExpanded(top));
  for (QAction* action : w.ResultPopup().actions()) {
    if (action->text() == "Collapse") action->trigger();
  }
  EXPECT_FALSE(view.isExpanded(top));
  for (QAction* action : w.ResultPopup().actions()) {
    if (action->text() == "Expand") action->trigger();
  }
  EXPECT_TRUE(view.isExpanded(top));

  QAction* help = TrackerMenuItem(w, {"Help", "Help"});
  ASSERT_NE(help, nullptr);
  help->trigger();
  EXPECT_EQ(w.StatusText(1), "Launching the help file");
}

TEST_F(TrackerWindowTest, BadTextShowsTheErrorAndSearchesNothing) {
  TTrackIP& w = Open();
  w.Address().setText("10.1.2.300");
  w.Button1Click();
  EXPECT_FALSE(w.Searching());
  ASSERT_FALSE(services.messages.shown.empty());
  EXPECT_EQ(services.messages.shown.back().text, "'IP Address' is not correct");
  EXPECT_TRUE(MainOrders().empty());
}

TEST_F(TrackerWindowTest, CloseIsRefusedWhileSearchingAndAbortEndsTheWalk) {
  TTrackIP& w = Open();
  w.Address().setText("10.0.*.*");
  w.Button1Click();
  QCloseEvent close;
  QCoreApplication::sendEvent(&w, &close);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_EQ(w.Status(), 0);
  w.Button1Click();  // Abort
  EXPECT_EQ(w.StatusText(0), "Stopping");
  w.Button1Click();  // ignored while stopping
  w.RunToEnd();
  EXPECT_FALSE(w.Searching());
  EXPECT_EQ(MainOrders(), (std::vector<int32_t>{1000, 1001}));
  EXPECT_EQ(w.SearchButton().text().toStdString(), "Search");
}

}  // namespace
}  // namespace qv
