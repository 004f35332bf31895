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
#include <QAbstractButton>
#include <QIcon>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/model/engine_data.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/tova_core.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/menu_bar_item.h"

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

// "Options" > "Copy" writes the search and its results; the results' pop-up
// collapses and expands them; Help says so in the status bar.
TEST_F(TrackerWindowTest, CopyPopupAndHelpWorkFromTheirControls) {
  TTrackIP& w = Open();
  // Before any search the page heads the empty results with the controls;
  // typed text is escaped there.
  w.Address().setText("10.0.<b>");
  test::MenuBarItem(w, {"Options", "Copy", "HTML"})->trigger();
  ASSERT_FALSE(services.shell.opened.empty());
  {
    std::ifstream in(services.shell.opened.back());
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(page.find("10.0.&lt;b&gt;"), std::string::npos) << page;
    EXPECT_EQ(page.find("10.0.<b>"), std::string::npos);
  }
  w.Address().setText("10.0.*.*");
  w.Button1Click();
  w.RunToEnd();
  const std::string date = QtDatePicker::FromQDate(w.Date().date()).DateText().value_or("");
  ASSERT_FALSE(date.empty());

  QAction* clipboard = test::MenuBarItem(w, {"Options", "Copy", "Clipboard"});
  ASSERT_NE(clipboard, nullptr);
  clipboard->trigger();
  const std::string text = services.clipboard.text;
  const std::string head = "\rAddress tracker\rAddress: 10.0.*.*\rSearch back to: " + date +
                           "\rSearch for: IP\r\rResults: \r\r";
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_NE(text.find("10.0.0.5\t2 devices"), std::string::npos) << text;
  EXPECT_NE(text.find("pc-b"), std::string::npos) << text;
  EXPECT_NE(text.find("\r---------\rQuorvantis Server Monitoring copytime: "), std::string::npos) << text;

  QAction* html = test::MenuBarItem(w, {"Options", "Copy", "HTML"});
  ASSERT_NE(html, nullptr);
  html->trigger();
  ASSERT_FALSE(services.shell.opened.empty());
  const std::filesystem::path file = services.shell.opened.back();
  EXPECT_EQ(file.filename(), "copy.html");
  std::ifstream in(file);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("| Address Tracker</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("10.0.*.*"), std::string::npos) << page;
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
    if (action->iconText() == "Collapse") action->trigger();
  }
  EXPECT_FALSE(view.isExpanded(top));
  for (QAction* action : w.ResultPopup().actions()) {
    if (action->iconText() == "Expand") action->trigger();
  }
  EXPECT_TRUE(view.isExpanded(top));

  QAction* help = test::MenuBarItem(w, {"Help", "Help"});
  ASSERT_NE(help, nullptr);
  help->trigger();
  EXPECT_EQ(w.StatusText(1), "Launching the help file");
}

// The copies head the results with the search they came from: what was
// typed, dated or chosen since (a refused address too) does not join them;
// a refused address leaves no summary of the last search in the status bar.
TEST_F(TrackerWindowTest, CopiesKeepTheSearchTheResultsCameFrom) {
  TTrackIP& w = Open();
  const std::string searchedDate = QtDatePicker::FromQDate(w.Date().date()).DateText().value_or("");
  w.Address().setText("10.0.*.*");
  w.SearchButton().click();
  w.RunToEnd();
  ASSERT_EQ(w.StatusText(1), "3 devices returned a positive match");

  w.Address().setText("10.1.2.300");
  w.SearchButton().click();
  ASSERT_FALSE(services.messages.shown.empty());
  EXPECT_EQ(services.messages.shown.back().text, "'IP Address' is not correct");
  EXPECT_EQ(w.StatusText(0), "Ready");
  EXPECT_EQ(w.StatusText(1), "");
  w.Date().setDate(w.Date().date().addDays(3));
  w.SearchWhat().button(1)->setChecked(true);

  test::MenuBarItem(w, {"Options", "Copy", "Clipboard"})->trigger();
  const std::string text = services.clipboard.text;
  EXPECT_EQ(text.rfind("\rAddress tracker\rAddress: 10.0.*.*\rSearch back to: " + searchedDate + "\rSearch for: IP\r", 0),
            0u)
      << text;
  test::MenuBarItem(w, {"Options", "Copy", "HTML"})->trigger();
  ASSERT_FALSE(services.shell.opened.empty());
  std::ifstream in(services.shell.opened.back());
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("<b>Address: </b>10.0.*.*<br>"), std::string::npos) << page;
  EXPECT_NE(page.find("<b>Search for: </b>IP<br>"), std::string::npos) << page;
  EXPECT_EQ(page.find("10.1.2.300"), std::string::npos) << page;
  EXPECT_NE(page.find("10.0.0.7"), std::string::npos);
}

// Address rows show the address image, device rows each device's own image.
TEST_F(TrackerWindowTest, ResultRowsShowTheDevicesImages) {
  TTrackIP& w = Open();
  w.Address().setText("10.0.*.*");
  w.SearchButton().click();
  w.RunToEnd();
  RowTree& rows = w.Results();
  int devices = 0;
  for (const auto row : rows.AllRows()) {
    const TreeRowRecord* record = rows.Row(row);
    if (rows.Level(row) == 0) {
      EXPECT_EQ(record->imageIndex, 4) << record->caption;
      continue;
    }
    ++devices;
    const DynamicData* device = settings->Model()->FindNode(nullptr, static_cast<uint32_t>(record->id), false);
    ASSERT_NE(device, nullptr) << record->secondText;
    EXPECT_NE(record->imageIndex, 0) << record->secondText;
    EXPECT_EQ(record->imageIndex, device->ImageIndex(false)) << record->secondText;
  }
  EXPECT_EQ(devices, 3);
  // The view draws them.
  QAbstractItemModel& model = *w.ResultView().model();
  const QModelIndex child = model.index(0, 0, model.index(0, 0));
  ASSERT_TRUE(child.isValid());
  EXPECT_FALSE(model.data(child, Qt::DecorationRole).value<QIcon>().isNull());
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
