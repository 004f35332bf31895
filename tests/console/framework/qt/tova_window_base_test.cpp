#include "console/framework/qt/tova_window_base.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "console/framework/qt/qt_console_services.h"
#include "console/framework/qt/qt_window_menu.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

// A window of group 1 that takes command 1 and records the rest.
class StandInWindow : public TovaWindowBase {
 public:
  StandInWindow(TovaActiveEditor& entry, ConsoleServices& services) : TovaWindowBase(entry, services) {
    setWindowTitle("stand-in");
  }
  int dataChanged = 0;

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override { return order.command == 1 ? 1 : 0; }
  void OnDataChanged(const TovaOrderItem&) override { ++dataChanged; }
  void ShowStatusText(const std::string& text) override { status.push_back(text); }

 public:
  std::vector<std::string> status;
};

// A window with a form: a name that "Apply" stores (unapplied while the
// edit differs from it), a drop-down list, a name completer, a date with a
// calendar, a list with a context menu, an "Options" button that opens a
// modal dialog, a menu bar and a "Close" button.
class FormWindow : public StandInWindow {
 public:
  FormWindow(TovaActiveEditor& entry, ConsoleServices& services) : StandInWindow(entry, services) {
    SetEscapeCloses(true);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    menu = bar->addMenu(QStringLiteral("Options"));
    menu->addAction(QStringLiteral("Close"), this, [this] { close(); });
    layout->setMenuBar(bar);
    name = new QLineEdit(this);
    name->setCompleter(new QCompleter(QStringList{"alpha", "alpine", "beta"}, name));
    list = new QComboBox(this);
    list->addItems({"one", "two", "three"});
    date = new QDateEdit(this);
    date->setCalendarPopup(true);
    rows = new QListWidget(this);
    rows->addItems({"row 1", "row 2"});
    rows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rows, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
      QMenu context(this);
      context.addAction(QStringLiteral("Copy"));
      context.exec(rows->viewport()->mapToGlobal(at));
    });
    number = new QSpinBox(this);
    check = new QCheckBox(QStringLiteral("Check"), this);
    options = new QPushButton(QStringLiteral("Options"), this);
    connect(options, &QPushButton::clicked, this, [this] {
      QDialog dialog(this);
      dialog.exec();
    });
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    connect(apply, &QPushButton::clicked, this, [this] { stored = name->text(); });
    // A handler that asks, then goes on with the window, its entry and its
    // record.
    remove = new QPushButton(QStringLiteral("Delete"), this);
    connect(remove, &QPushButton::clicked, this, [this] {
      const MessageResult answer =
          Services().messages->Show("Delete it?", "stand-in", MessageButtons::kYesNo, MessageIcon::kQuestion);
      answers.push_back(answer);
      Post(0, kDeleted, 0, 0);
    });
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    for (QWidget* widget : std::initializer_list<QWidget*>{name, list, date, rows, number, check, options, apply,
                                                           remove, closeButton}) {
      layout->addWidget(widget);
    }
  }
  bool HasUnappliedChanges() const override { return name->text() != stored; }

  static constexpr int32_t kDeleted = 18;  // what "Delete" posts after its question
  QString stored;
  std::vector<MessageResult> answers;
  QMenu* menu = nullptr;
  QLineEdit* name = nullptr;
  QComboBox* list = nullptr;
  QDateEdit* date = nullptr;
  QListWidget* rows = nullptr;
  QSpinBox* number = nullptr;
  QCheckBox* check = nullptr;
  QPushButton* options = nullptr;
  QPushButton* remove = nullptr;
  QPushButton* closeButton = nullptr;
};

class WindowBaseTest : public ::testing::Test {
 protected:
  WindowBaseTest() {
    core.RegisterFactory(1, [this](TovaActiveEditor& entry) -> TovaWindow* {
      auto* window = new StandInWindow(entry, bundle);
      windows.push_back(window);
      return window;
    });
    core.RegisterFactory(2, [this](TovaActiveEditor& entry) -> TovaWindow* {
      auto* window = new FormWindow(entry, bundle);
      windows.push_back(window);
      return window;
    });
  }
  // A new form window; the windows closed before leave the registry first.
  FormWindow* OpenForm() {
    core.Refresh();
    core.Dispatch(2, {2, 1, 0, 0, {}});
    auto* window = static_cast<FormWindow*>(windows.back().data());
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
  }
  StandInWindow* Open() {
    core.Dispatch(1, {1, 1, 0, 0, {}});
    return static_cast<StandInWindow*>(windows.back().data());
  }
  // One tick as the main window runs it; the group-0 orders it ran are
  // noted in `mainOrders`.
  void Tick() {
    core.DrainOrders([this](const TovaOrderItem& order) {
      mainOrders.push_back(order.command);
      if (order.command >= 16384) core.Dispatch(0, order);
      core.Refresh();
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  int Ran(int32_t command) const { return static_cast<int>(std::count(mainOrders.begin(), mainOrders.end(), command)); }

  test::TempHome home;
  test::RecordingServices services;
  ConsoleServices bundle = services.Bundle();
  QMenu menu;
  std::vector<int32_t> clicked;
  QtWindowMenu windowMenu{menu, [this](int32_t tag) { clicked.push_back(tag); }};
  TovaCore core{&windowMenu};
  std::vector<QPointer<QWidget>> windows;
  std::vector<int32_t> mainOrders;
};

TEST_F(WindowBaseTest, AWindowShowsOnItsFirstOrderAndClosesThroughTheRegistry) {
  StandInWindow* window = Open();
  EXPECT_TRUE(window->isVisible());
  core.Refresh();
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(menu.actions()[0]->iconText(), "Device Information: stand-in");
  menu.actions()[0]->trigger();
  EXPECT_EQ(clicked, (std::vector<int32_t>{core.OpenWindows()[0]->instance}));

  window->close();
  EXPECT_FALSE(window->isVisible());  // hidden at once
  EXPECT_EQ(window->Status(), -1);
  EXPECT_EQ(core.OpenWindows()[0]->record->Inline().command, TovaWindowBase::kCloseRefresh);
  Tick();
  EXPECT_TRUE(core.OpenWindows().empty());
  EXPECT_TRUE(menu.actions().isEmpty());
  EXPECT_FALSE(menu.isEnabled());
  EXPECT_TRUE(windows[0].isNull());  // destroyed by the deferred delete
}

// A window ended by the registry waits for its deferred delete; until then
// its own timers must not run (what they read may be gone already).
TEST_F(WindowBaseTest, AnEndedWindowsTimersStopBeforeItsDeferredDelete) {
  StandInWindow* window = Open();
  int ticks = 0;
  auto* refresh = new QTimer(window);
  QObject::connect(refresh, &QTimer::timeout, [&ticks] { ++ticks; });
  refresh->start(0);
  QTest::qWait(20);
  ASSERT_GT(ticks, 0);
  QPointer<StandInWindow> alive(window);
  core.CloseAllWindows();
  ASSERT_FALSE(alive.isNull());  // not deleted before the event loop runs
  const int before = ticks;
  QCoreApplication::processEvents();
  QTest::qWait(20);
  EXPECT_EQ(ticks, before);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST_F(WindowBaseTest, TheRefuseCloseFlagRefusesTheClose) {
  StandInWindow* window = Open();
  window->SetRefuseClose(true);
  window->close();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Status(), 0);
  window->SetRefuseClose(false);
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->Status(), -1);
}

TEST_F(WindowBaseTest, BroadcastsAndOtherGroupsOrders) {
  StandInWindow* first = Open();
  const int32_t instance = core.OpenWindows()[0]->instance;
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kBringToFront, instance, 0, {}}), 1);
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kBringToFront, instance + 100, 0, {}}), 0);
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kHideAll, 0, 0, {}}), 0);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kShowAll, 0, 0, {}}), 0);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kDataChanged, 0, 0, {}}), 0);
  EXPECT_EQ(first->dataChanged, 1);
  EXPECT_EQ(first->HandleOrder({2, 1, 0, 0, {}}), 0);  // another kind's order
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kCloseWindow, 0, 0, {}}), 0);
  EXPECT_EQ(first->Status(), -1);
}

TEST_F(WindowBaseTest, StickFreezesAndAFrozenWindowMakesTheRegistryOpenAnother) {
  StandInWindow* first = Open();
  first->StickAction()->trigger();
  EXPECT_TRUE(first->Frozen());
  EXPECT_EQ(first->StickAction()->iconText(), "Unstick");
  EXPECT_EQ(first->HandleOrder({1, 1, 0, 0, {}}), 0);
  Open();
  EXPECT_EQ(core.OpenWindows().size(), 2u);
  first->StickAction()->trigger();
  EXPECT_EQ(first->StickAction()->iconText(), "Stick");
}

TEST_F(WindowBaseTest, HideAllAndShowAllSpareTheMainWindow) {
  QWidget mainWindow;
  mainWindow.show();
  StandInWindow* window = Open();
  core.MainRecord().Post(0, TovaWindowBase::kHideAll, 0, 0);
  Tick();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(mainWindow.isVisible());
  core.MainRecord().Post(0, TovaWindowBase::kShowAll, 0, 0);
  Tick();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(mainWindow.isVisible());
}

TEST_F(WindowBaseTest, HelpOpensThePageUnderTheProgramFolder) {
  StandInWindow* window = Open();
  window->OpenHelp(HelpTopic::kDetails);
  ASSERT_EQ(services.shell.opened.size(), 1u);
  EXPECT_EQ(services.shell.opened[0], (ProgramFolder() / "help" / "details.htm").string());
  EXPECT_EQ(window->status, (std::vector<std::string>{"Launching the help file"}));
}

TEST_F(WindowBaseTest, CopiesEndWithTheFooterAndEscapeEveryText) {
  StandInWindow* window = Open();
  window->CopyAsText("line one");
  const std::string text = services.clipboard.text;
  EXPECT_EQ(text.rfind("line one\r---------\rQuorvantis Server Monitoring copytime: ", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 19), *services.clock.Now().SecondsText());

  ASSERT_TRUE(window->CopyLinesAsHtml("copy_device.html", "pc-01 <web> & \"files\"", {"<b>pc-01</b> & friends"}));
  ASSERT_FALSE(services.shell.opened.empty());
  const std::string path = services.shell.opened.back();
  EXPECT_EQ(std::filesystem::path(path).filename(), "copy_device.html");
  EXPECT_FALSE(PathBelowFolder(DataFolder().string(), path).has_value()) << "the console's own folder: " << path;
  std::ifstream in(path);
  std::stringstream page;
  page << in.rdbuf();
  EXPECT_NE(page.str().find("&lt;b&gt;pc-01&lt;/b&gt; &amp; friends"), std::string::npos);
  EXPECT_EQ(page.str().find("<b>pc-01"), std::string::npos);
  EXPECT_NE(page.str().find("| pc-01 &lt;web&gt; &amp; &quot;files&quot;</title>"), std::string::npos)
      << page.str();

  // The page stays in the data folder: names with a folder part are refused.
  const size_t opened = services.shell.opened.size();
  for (const char* name : {"", "../copy.html", "sub/copy.html", "/tmp/copy.html", "..", "."}) {
    EXPECT_FALSE(window->CopyLinesAsHtml(name, "t", {"x"})) << name;
  }
  EXPECT_EQ(services.shell.opened.size(), opened);
}

TEST_F(WindowBaseTest, TheCloseOrderGoesBehindTheOrdersWaitingInTheRecord) {
  StandInWindow* window = Open();
  Tick();
  mainOrders.clear();
  // Posted just before the close: the close must not discard it.
  window->Post(0, BusyCountToken::kLower);
  window->close();
  window->close();  // a second close asks for no second refresh
  EXPECT_EQ(core.OpenWindows()[0]->record->PendingCount(), 2);
  Tick();
  EXPECT_EQ(mainOrders, (std::vector<int32_t>{BusyCountToken::kLower, TovaWindowBase::kCloseRefresh}));
  EXPECT_TRUE(core.OpenWindows().empty());
}

TEST_F(WindowBaseTest, ReplaceKeepsItsPayloadUntilTheOrderRan) {
  StandInWindow* window = Open();
  Tick();
  mainOrders.clear();
  auto address = std::make_shared<std::string>("https://example.invalid/");
  std::weak_ptr<std::string> held = address;
  window->Post(0, 81, 1);
  window->Replace(0, 80, reinterpret_cast<OrderValue>(address.get()), 0, address);
  address.reset();
  const TovaOrder& record = *core.OpenWindows()[0]->record;
  ASSERT_EQ(record.PendingCount(), 1);
  ASSERT_NE(record.Inline().Payload<std::string>(), nullptr);
  EXPECT_EQ(*record.Inline().Payload<std::string>(), "https://example.invalid/");
  Tick();
  EXPECT_EQ(mainOrders, (std::vector<int32_t>{80}));
  EXPECT_TRUE(held.expired());
}

// Each way a window ends gives its busy count back exactly once; the count
// was taken exactly once however often the window asked.
TEST_F(WindowBaseTest, TheBusyCountIsTakenOnceAndGivenBackOnceHoweverTheWindowEnds) {
  const struct {
    const char* way;
    std::function<void(StandInWindow&)> end;
  } ways[] = {
      {"close", [](StandInWindow& window) { window.close(); }},
      {"status -1",
       [this](StandInWindow& window) {
         window.SetStatus(-1);
         core.Refresh();
       }},
      {"order 32767", [this](StandInWindow&) { core.MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0); }},
      {"CloseAllWindows", [this](StandInWindow&) { core.CloseAllWindows(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    mainOrders.clear();
    StandInWindow* window = Open();
    QPointer<QWidget> alive = window;
    window->SetBusy(true);
    window->SetBusy(true);
    EXPECT_TRUE(window->BusyHeld());
    Tick();
    EXPECT_EQ(Ran(BusyCountToken::kRaise), 1);
    way.end(*window);
    Tick();
    Tick();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Ran(BusyCountToken::kRaise), 1);
    EXPECT_EQ(Ran(BusyCountToken::kLower), 1);
  }
}

TEST_F(WindowBaseTest, AGivenBackCountIsNotGivenBackAgainWhenTheWindowEnds) {
  StandInWindow* window = Open();
  window->SetBusy(true);
  window->SetBusy(false);
  window->SetBusy(false);
  EXPECT_FALSE(window->BusyHeld());
  window->close();
  Tick();
  Tick();
  EXPECT_EQ(Ran(BusyCountToken::kRaise), 1);
  EXPECT_EQ(Ran(BusyCountToken::kLower), 1);
}

// Escape goes to what is on top of the window: each pop-up or dialog closes
// and the window stays with the edit; only then does Escape reach the
// window. Before, the key release that followed the press closed the window
// behind the pop-up.
TEST_F(WindowBaseTest, EscapeClosesOnlyWhatIsOnTopOfTheWindow) {
  FormWindow* window = OpenForm();
  const struct {
    const char* what;
    std::function<void()> open;
  } tops[] = {
      {"drop-down list", [&] { QTest::mouseClick(window->list, Qt::LeftButton); }},
      {"completer",
       [&] {
         window->name->setFocus();
         QTest::keyClicks(window->name, "al");
       }},
      {"calendar",
       [&] {
         QTest::mouseClick(window->date, Qt::LeftButton, {}, QPoint(window->date->width() - 4, window->date->height() / 2));
       }},
      {"context menu",
       [&] {
         // Through the desktop window, which makes the right click a
         // context menu request.
         const QRect row = window->rows->visualItemRect(window->rows->item(0));
         QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                           window->rows->viewport()->mapTo(window, row.center()));
       }},
      {"menu bar menu", [&] { window->menu->popup(window->mapToGlobal(QPoint(0, 0))); }},
      {"modal dialog", [&] { QTest::mouseClick(window->options, Qt::LeftButton); }},
  };
  for (const auto& top : tops) {
    SCOPED_TRACE(top.what);
    test::ExpectEscapeClosesOnlyWhatOpens(*window, top.open);
  }
  EXPECT_EQ(window->name->text(), "al") << "the completer's text stays";
  EXPECT_TRUE(services.messages.shown.empty());

  window->name->setText(window->stored);
  test::PressEscape(*window);
  EXPECT_FALSE(window->isVisible()) << "nothing on top: Escape closes the window";
  EXPECT_EQ(window->Status(), -1);
  EXPECT_TRUE(services.messages.shown.empty()) << "nothing to apply, nothing asked";
}

TEST_F(WindowBaseTest, EscapeInAnyControlClosesTheWindowWhenNothingIsOnTop) {
  const struct {
    const char* control;
    std::function<QWidget*(FormWindow&)> widget;
  } controls[] = {
      {"edit", [](FormWindow& w) -> QWidget* { return w.name; }},
      {"drop-down list", [](FormWindow& w) -> QWidget* { return w.list; }},
      {"date", [](FormWindow& w) -> QWidget* { return w.date; }},
      {"list", [](FormWindow& w) -> QWidget* { return w.rows; }},
      {"spin box", [](FormWindow& w) -> QWidget* { return w.number; }},
      {"check box", [](FormWindow& w) -> QWidget* { return w.check; }},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.control);
    FormWindow* window = OpenForm();
    control.widget(*window)->setFocus();
    test::PressEscape(*window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Status(), -1);
  }
}

TEST_F(WindowBaseTest, TheRepeatsOfAHeldEscapeCloseNothing) {
  FormWindow* window = OpenForm();
  test::ExpectEscapeClosesOnlyTheList(*window, *window->list);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), true);
  QCoreApplication::sendEvent(window->list, &repeat);
  EXPECT_TRUE(test::WindowStaysOpen(*window));
}

TEST_F(WindowBaseTest, AWindowWithUnappliedChangesAsksBeforeItCloses) {
  FormWindow* window = OpenForm();
  EXPECT_FALSE(window->HasUnappliedChanges());
  QTest::keyClicks(window->name, "typed");
  test::ExpectClosesAskAboutUnappliedChanges(
      *window, services.messages, [&] { return window->name->text() == "typed"; },
      [&] { QTest::mouseClick(window->closeButton, Qt::LeftButton); });
  ASSERT_FALSE(services.messages.shown.empty());
  EXPECT_EQ(services.messages.shown.back().caption, "stand-in");

  // Applied changes are nothing to ask about; neither is a close the
  // window decides itself.
  FormWindow* applied = OpenForm();
  QTest::keyClicks(applied->name, "typed");
  applied->stored = applied->name->text();
  const std::size_t asked = services.messages.shown.size();
  QTest::mouseClick(applied->closeButton, Qt::LeftButton);
  EXPECT_EQ(applied->Status(), -1);
  FormWindow* decided = OpenForm();
  QTest::keyClicks(decided->name, "typed");
  decided->CloseDone();
  EXPECT_EQ(decided->Status(), -1);
  EXPECT_EQ(services.messages.shown.size(), asked);
}

// The console's own ends never wait for an answer: the window goes with its
// changes.
TEST_F(WindowBaseTest, TheConsolesOwnClosesDoNotAsk) {
  const struct {
    const char* way;
    std::function<void(FormWindow&)> end;
  } ways[] = {
      {"order 32767", [this](FormWindow&) { core.MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0); }},
      {"status -1",
       [this](FormWindow& window) {
         window.SetStatus(-1);
         core.Refresh();
       }},
      {"CloseAllWindows", [this](FormWindow&) { core.CloseAllWindows(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    FormWindow* window = OpenForm();
    QPointer<QWidget> alive = window;
    QTest::keyClicks(window->name, "typed");
    way.end(*window);
    Tick();
    Tick();
    EXPECT_TRUE(alive.isNull());
  }
  EXPECT_TRUE(services.messages.shown.empty());
}

// The console may end a window while its question is open (the order timer
// runs in the box's loop): the answer then does nothing to the window.
TEST_F(WindowBaseTest, AWindowEndedWhileItsQuestionIsOpenIsLeftAlone) {
  class EndingMessages : public MessageBoxService {
   public:
    MessageResult Show(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
      end();
      return answer;
    }
    std::function<void()> end;
    MessageResult answer = MessageResult::kYes;
  } ending;
  bundle.messages = &ending;
  for (const MessageResult answer : {MessageResult::kYes, MessageResult::kNo}) {
    FormWindow* window = OpenForm();
    QPointer<QWidget> alive = window;
    QTest::keyClicks(window->name, "typed");
    ending.answer = answer;
    ending.end = [this] {
      core.MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0);
      Tick();
    };
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(core.OpenWindows().empty());
  }
}

// The console may end a window while one of its handlers waits in a modal
// box (the order timer runs in the box's loop: the close-all order of an
// unmount). The window, its entry and its record stay until the box has
// returned and the handler has gone on with them; a refresh after the box
// disposes of the window. Before, the window was deleted inside the box's
// loop and the handler went on with freed memory.
TEST_F(WindowBaseTest, AWindowEndedWhileItsHandlersBoxIsOpenStaysUntilTheBoxReturns) {
  QtMessageBoxService boxes;
  bundle.messages = &boxes;
  FormWindow* window = OpenForm();
  const QPointer<QWidget> alive = window;
  int ticks = 0;
  bool kept = false;
  QTimer inTheBox;
  inTheBox.setInterval(10);
  QObject::connect(&inTheBox, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    if (ticks++ == 0) {
      core.MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0);
      Tick();
      kept = !alive.isNull() && core.OpenWindows().size() == 1;
      return;  // the box's loop runs on for a few rounds
    }
    if (ticks < 5) return;
    inTheBox.stop();
    box->button(QMessageBox::Yes)->click();
  });
  inTheBox.start();
  QTest::mouseClick(window->remove, Qt::LeftButton);
  inTheBox.stop();
  EXPECT_TRUE(kept) << "kept while its box was open";
  ASSERT_FALSE(alive.isNull());
  EXPECT_EQ(window->answers, std::vector<MessageResult>{MessageResult::kYes});
  EXPECT_EQ(window->Status(), -1);
  for (int wait = 0; wait < 100 && !alive.isNull(); ++wait) {
    QTest::qWait(10);
    Tick();
  }
  EXPECT_TRUE(alive.isNull()) << "disposed of after the box";
  EXPECT_TRUE(core.OpenWindows().empty());
  EXPECT_EQ(Ran(FormWindow::kDeleted), 1) << "what the handler posted after the box ran";
}

// A kind that answers more orders than the common part: it sees every order
// first and hands the rest on.
class ExtendedWindow : public StandInWindow {
 public:
  using StandInWindow::StandInWindow;
  int32_t HandleOrder(const TovaOrderItem& order) override {
    if (order.command == TovaWindowBase::kDataChanged) ++broadcastsSeen;
    return StandInWindow::HandleOrder(order);
  }
  int broadcastsSeen = 0;
};

TEST_F(WindowBaseTest, AKindCanExtendTheOrderHandler) {
  core.RegisterFactory(2, [this](TovaActiveEditor& entry) -> TovaWindow* {
    auto* window = new ExtendedWindow(entry, bundle);
    windows.push_back(window);
    return window;
  });
  core.Dispatch(2, {2, 1, 0, 0, {}});
  auto* window = static_cast<ExtendedWindow*>(windows.back().data());
  core.MainRecord().Post(0, TovaWindowBase::kDataChanged, 0, 0);
  Tick();
  EXPECT_EQ(window->broadcastsSeen, 1);
  EXPECT_EQ(window->dataChanged, 1);  // the common part still ran
  core.MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0);
  Tick();
  EXPECT_TRUE(core.OpenWindows().empty());
}

// A window that shows hints gets the hint (tool tip) of the control the
// mouse enters through ShowHintInformation, by default as its status text;
// a control without a hint says nothing, and a window that does not show
// hints gets none.
TEST_F(WindowBaseTest, HintsOfTheControlsUnderTheMouseReachTheStatusBar) {
  StandInWindow* window = Open();
  auto* layout = new QVBoxLayout(window);
  auto* hinted = new QPushButton(QStringLiteral("Apply"), window);
  hinted->setToolTip(QStringLiteral("Saves the page"));
  auto* plain = new QPushButton(QStringLiteral("Close"), window);
  layout->addWidget(hinted);
  layout->addWidget(plain);
  window->resize(200, 120);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const auto hover = [&](QWidget* control) {
    QTest::mouseMove(window, QPoint(window->width() - 1, window->height() - 1));
    QTest::mouseMove(control);
  };
  hover(hinted);
  EXPECT_TRUE(window->status.empty()) << "hints are off unless the window asks";
  window->ShowHintsInStatusBar(true);
  hover(plain);
  EXPECT_TRUE(window->status.empty());
  hover(hinted);
  EXPECT_EQ(window->status, std::vector<std::string>{"Saves the page"});
  // A hint set after the window showed is the one shown.
  hinted->setToolTip(QStringLiteral("Saves the page now"));
  hover(hinted);
  ASSERT_EQ(window->status.size(), 2u);
  EXPECT_EQ(window->status.back(), "Saves the page now");
}

}  // namespace
}  // namespace qv
