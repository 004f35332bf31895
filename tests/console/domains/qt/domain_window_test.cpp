// The domains window off screen, over a database mounted by the console's
// settings object, opened and fed through the window-kind registry as the
// main window's drain would.
#include "console/domains/qt/domain_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/response_object.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/tova_core.h"
#include "tests/console/domains/domain_model.h"
#include "tests/console/domains/domain_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/answer_next_dialog.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/qt/menu_bar_item.h"
#include "tests/support/qt/type_text.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {

class DomainWindowTest : public test::DomainDatabaseFixture {
 protected:
  DomainWindowTest() {
    DomainWorkGroup lab("lab", 3, nullptr);
    lab.flags |= kDwgUserDefined;
    builder.AddDomain(lab);
    builder.AddDomain(DomainWorkGroup("home", 5, nullptr));
    builder.AddDomain(DomainWorkGroup("shop", 7, nullptr));
    auto pc = test::MakeNode(1, 100, "pc1", 5);
    pc->basic.pingResult = 1;
    builder.AddNode(*pc);
    bundle = services.Bundle();
  }
  void SetUpDatabase(bool serviceSettings = true) {
    WriteDatabase();
    Mount();
    if (serviceSettings) LoadServiceSettings();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(17, TDomainGUI::Factory(bundle, *settings));
  }
  ~DomainWindowTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  int32_t Order(int32_t command, OrderValue data = 0) { return core->Dispatch(17, {17, command, data, 0}); }
  std::vector<TovaOrderItem> Drain() {
    std::vector<TovaOrderItem> mine;
    core->DrainOrders([&](const TovaOrderItem& order) { mine.push_back(order); });
    core->Refresh();
    return mine;
  }
  TDomainGUI* Window(std::size_t n = 0) {
    std::size_t seen = 0;
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group != 17) continue;
      if (seen++ == n) return dynamic_cast<TDomainGUI*>(entry->window);
    }
    return nullptr;
  }
  std::size_t WindowCount() {
    std::size_t count = 0;
    for (TovaActiveEditor* entry : core->OpenWindows()) count += entry->group == 17 ? 1 : 0;
    return count;
  }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

TEST_F(DomainWindowTest, OrdersOpenOneWindowOnTheAskedDomain) {
  SetUpDatabase();
  EXPECT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Information().CurrentId(), 5);
  EXPECT_EQ(window->DomainList().title().toStdString(), "Domains (5)") << "no filter is set at the first open";
  // A second order, any command, the low 16 bits as a signed id: the open
  // window takes it.
  EXPECT_EQ(Order(2, 0x7FFF0000 | 0xFFFE), 1);
  EXPECT_EQ(WindowCount(), 1u);
  EXPECT_EQ(window->Information().CurrentId(), -2);
  EXPECT_FALSE(window->DomainPages().isTabVisible(TDomainGUI::kAudit));
  EXPECT_EQ(Order(1, 0), 1);
  EXPECT_EQ(window->Information().CurrentId(), -1);
  EXPECT_TRUE(window->DomainPages().isTabVisible(TDomainGUI::kAudit));
  // Stuck: declined, the page stays on its domain (the registry opens another).
  window->SetFrozen(true);
  EXPECT_EQ(window->HandleOrder({17, 1, 5, 0}), 0);
  EXPECT_EQ(window->Information().CurrentId(), -1);
}

TEST_F(DomainWindowTest, NothingMountedAnswersMinusOne) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  settings->UnmountDatabase();
  for (int i = 0; i < 500 && settings->IsMounted(); ++i) {
    settings->Poll(false);
    QTest::qWait(2);
  }
  ASSERT_FALSE(settings->IsMounted());
  EXPECT_EQ(window->HandleOrder({17, 1, 5, 0}), -1);
  EXPECT_EQ(window->Status(), -1);
}

TEST_F(DomainWindowTest, CtrlDigitsSelectPages) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  QTest::keyClick(window, Qt::Key_6, Qt::ControlModifier);
  EXPECT_EQ(window->DomainPages().currentIndex(), TDomainGUI::kMonitors);
  QTest::keyClick(window, Qt::Key_7, Qt::ControlModifier);
  EXPECT_EQ(window->DomainPages().currentIndex(), TDomainGUI::kMonitors);
  QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(window->DomainPages().currentIndex(), TDomainGUI::kSettings);
  EXPECT_FALSE(window->ApplyButton().isHidden());
  // The selection and merge dialogs are there from the start; an empty
  // seam disables their controls.
  EXPECT_TRUE(window->MonitorButton().isEnabled());
  EXPECT_TRUE(window->ResponseButton().isEnabled());
  window->SetMonitorChooser(nullptr);
  EXPECT_FALSE(window->MonitorButton().isEnabled());
  EXPECT_TRUE(window->MergeAction().isEnabled());
  window->SetMergeChooser(nullptr);
  EXPECT_FALSE(window->MergeAction().isEnabled());
  window->SetMergeChooser([](int16_t) -> int16_t { return 0; });
  EXPECT_TRUE(window->MergeAction().isEnabled());
}

TEST_F(DomainWindowTest, ApplyPostsDataChangedAndATakeOverKeepsTypedValues) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  Drain();
  DomainSettingsForm form = window->ReadForm();
  EXPECT_EQ(form.login, 0);  // "Default"
  form.obsoleteDays = 55;
  window->ShowForm(form);
  ASSERT_TRUE(window->ApplyButtonClick());
  EXPECT_EQ(settings->Model()->FindDomain(5)->obsoleteDays, 55);
  EXPECT_EQ(settings->Model()->FindDomain(5)->loginId, 0u);
  bool changed = false;
  for (const TovaOrderItem& order : Drain()) changed |= order.group == 0 && order.command == 32766;
  EXPECT_TRUE(changed);

  // A take-over: the records are new; the copy is taken again, the typed
  // value stays in its control.
  form.obsoleteDays = 66;
  window->ShowForm(form);
  Remount();
  LoadServiceSettings();
  window->HandleOrder({0, 32766, 0, 0});
  EXPECT_EQ(window->ReadForm().obsoleteDays, 66);
  EXPECT_EQ(window->Information().Current().obsoleteDays, settings->Model()->FindDomain(5)->obsoleteDays);
  EXPECT_EQ(window->MemberTree().Size(), 2u);  // "Computers (1)" and pc1 from the new model
}

// A number typed and Apply clicked with the mouse: the whole text is
// stored, or nothing is and the range is said with what was typed still
// standing; the scan interval is never cut to its first digits.
TEST_F(DomainWindowTest, TheIntervalsStoreWhatIsTypedOrSayTheRange) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->DomainPages().setCurrentIndex(TDomainGUI::kAudit);
  DomainSettingsForm form = window->ReadForm();
  form.auditEnabled = true;
  form.interval = 24;
  form.scanEveryCycle = false;
  form.scanInterval = 60;
  window->ShowForm(form);
  ASSERT_TRUE(window->ApplyButtonClick());
  ASSERT_EQ(settings->Model()->FindDomain(5)->auditInterval, 24);
  auto* apply = window->findChild<QPushButton*>(QStringLiteral("ApplyButton"));
  ASSERT_NE(apply, nullptr);

  const struct {
    const char* field;
    QString typed;
    int stored;
    const char* refusal;  // nullptr: none
  } cases[] = {
      {"D_AuditInterval", "100", 100, nullptr},
      {"D_AuditInterval", "0007", 7, nullptr},
      {"D_AuditInterval", "745", 7, "Enter a value between 1 and 744"},
      {"D_AuditInterval", "-5", 7, "Enter a value between 1 and 744"},
      {"D_AuditInterval", "0", 7, "Enter a value between 1 and 744"},
      {"D_AuditInterval", "36", 36, nullptr},
      {"LocalScanInterval", "99999999", 60, "Enter a value between 1 and 65535"},
      {"LocalScanInterval", "12.5", 60, "Enter a value between 1 and 65535"},
      {"LocalScanInterval", "90", 90, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
    auto* edit = window->findChild<NumberEdit*>(QString::fromLatin1(c.field));
    ASSERT_NE(edit, nullptr);
    const bool scan = std::string_view(c.field) == "LocalScanInterval";
    window->DomainPages().setCurrentIndex(scan ? TDomainGUI::kSettings : TDomainGUI::kAudit);
    QString said;
    const QMetaObject::Connection heard =
        QObject::connect(edit, &NumberEdit::Refused, [&said](const QString& text) { said = text; });
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, c.typed);
    QTest::mouseClick(apply, Qt::LeftButton);
    QObject::disconnect(heard);
    const DomainWorkGroup* stored = settings->Model()->FindDomain(5);
    EXPECT_EQ(scan ? stored->scanInterval : stored->auditInterval, c.stored);
    EXPECT_EQ(said, c.refusal == nullptr ? QString() : QString::fromLatin1(c.refusal));
    EXPECT_EQ(edit->text(), c.refusal == nullptr ? QString::number(c.stored) : c.typed);
    if (c.refusal != nullptr) {
      // Mended for the next case.
      edit->setValue(c.stored);
    }
  }
}

// A take-over after another console changed the domain: the settings pages
// show that console's values where the user changed nothing and keep what
// he typed; Apply then sends his change alone, so the other console's
// values stay, in the model and for the engine.
TEST_F(DomainWindowTest, ADataChangeShowsTheOtherConsolesValuesAndKeepsTypedOnes) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  Drain();
  DomainSettingsForm form = window->ReadForm();
  const bool wmi = !form.wmi;
  form.obsoleteDays = 66;
  window->ShowForm(form);
  {
    DomainInformation other(*settings);
    ASSERT_TRUE(other.Select(5));
    const DomainSettingsForm shown = other.LoadForm(nullptr);
    DomainSettingsForm typed = shown;
    typed.logins = 9;
    typed.wmi = wmi;
    ASSERT_TRUE(other.Apply(typed, &shown).Done());
  }
  Remount();
  LoadServiceSettings();
  window->HandleOrder({0, 32766, 0, 0});
  const DomainSettingsForm shown = window->ReadForm();
  EXPECT_EQ(shown.logins, 9);
  EXPECT_EQ(shown.wmi, wmi);
  EXPECT_EQ(shown.obsoleteDays, 66) << "typed, not applied";
  EXPECT_TRUE(window->HasUnappliedChanges());

  ASSERT_TRUE(window->ApplyButtonClick());
  const auto bothChanges = [&](const char* where) {
    const DomainWorkGroup& home = *settings->Model()->FindDomain(5);
    EXPECT_EQ(home.logins, 9) << where;
    EXPECT_EQ((home.optionsA & kDwgOptionWmi) != 0, wmi) << where;
    EXPECT_EQ(home.obsoleteDays, 66) << where;
  };
  bothChanges("in the model");
  MountAgain();
  bothChanges("after a mount that applied the commit file");
}

// The "Connect as" list and the merge dialog take the Escape that closes
// them; a typed setting not applied is asked about before a close; once
// applied, nothing is.
TEST_F(DomainWindowTest, EscapeClosesWhatIsOnTopAndUnappliedSettingsAreAskedAbout) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  window->SelectPage(TDomainGUI::kSettings);
  EXPECT_FALSE(window->HasUnappliedChanges()) << "the domain as stored";
  auto* everyCycle = window->findChild<QCheckBox*>("ScanTime_Global");
  ASSERT_NE(everyCycle, nullptr);
  const bool stored = everyCycle->isChecked();
  QTest::mouseClick(everyCycle, Qt::LeftButton, {}, QPoint(6, everyCycle->height() / 2));  // on the box
  test::ExpectEscapeClosesOnlyTheList(*window, window->SecLogin());
  // A modal dialog in the merge dialog's place (the main window hands in
  // the real one).
  window->SetMergeChooser([window](int16_t) -> int16_t {
    QDialog dialog(window);
    return dialog.exec() == QDialog::Accepted ? 3 : 0;
  });
  test::ExpectEscapeClosesOnlyWhatOpens(*window, [&] { window->MergeAction().trigger(); });
  EXPECT_NE(settings->Model()->FindDomain(5), nullptr);
  test::ExpectClosesAskAboutUnappliedChanges(
      *window, services.messages, [&] { return everyCycle->isChecked() != stored; },
      [&] { test::FindAction(*window, "Close")->trigger(); });
}

TEST_F(DomainWindowTest, AppliedSettingsCloseWithoutAsking) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  window->SelectPage(TDomainGUI::kSettings);
  window->findChild<QCheckBox*>("ScanTime_Global")->click();
  EXPECT_TRUE(window->HasUnappliedChanges());
  QTest::mouseClick(&window->ApplyButton(), Qt::LeftButton);
  EXPECT_FALSE(window->HasUnappliedChanges());
  Drain();  // data changed: the typed values stay, now stored
  EXPECT_FALSE(window->HasUnappliedChanges());
  test::PressEscape(*window);
  EXPECT_EQ(window->Status(), -1);
  EXPECT_TRUE(services.messages.shown.empty());
}

// A click on the domain's row in the tree.
void ClickDomainRow(TDomainGUI& window, int16_t id) {
  auto& model = static_cast<RowTreeModel&>(*window.DomView().model());
  for (const TreeRowTree::RowId row : window.DomTree().AllRows()) {
    const TreeRowRecord* record = window.DomTree().Row(row);
    if (IsDomainGroupNode(record->id) || DomainIdOfNode(record->id) != id) continue;
    const QModelIndex index = model.IndexOf(row);
    window.DomView().scrollTo(index);
    QTest::mouseClick(window.DomView().viewport(), Qt::LeftButton, {}, window.DomView().visualRect(index).center());
    return;
  }
  ADD_FAILURE() << "no row for domain " << id;
}

// The domain of the tree's selected row; 0 when none.
int16_t SelectedDomainRow(TDomainGUI& window) {
  auto& model = static_cast<RowTreeModel&>(*window.DomView().model());
  const TreeRowRecord* record = window.DomTree().Row(model.RowOf(window.DomView().currentIndex()));
  return record != nullptr ? DomainIdOfNode(record->id) : int16_t{0};
}

// Typed settings not applied are asked about before another domain takes
// their place (a click in the tree, an order): "No" keeps the domain, its
// row and the typed value; "Yes" shows the other domain. The same domain
// asked for again keeps the typed value without a question. Before, any of
// these reloaded the pages and the typed value was gone.
TEST_F(DomainWindowTest, AnotherDomainReplacesTypedSettingsOnlyWhenTheUserLetsThemGo) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  window->SelectPage(TDomainGUI::kSettings);
  auto* everyCycle = window->findChild<QCheckBox*>("ScanTime_Global");
  ASSERT_NE(everyCycle, nullptr);
  const bool stored = everyCycle->isChecked();
  QTest::mouseClick(everyCycle, Qt::LeftButton, {}, QPoint(6, everyCycle->height() / 2));  // on the box
  const auto typed = [&] { return everyCycle->isChecked() != stored; };
  ASSERT_TRUE(typed() && window->HasUnappliedChanges());

  ASSERT_EQ(Order(1, 5), 1);
  EXPECT_TRUE(services.messages.shown.empty()) << "the same domain: nothing to ask";
  EXPECT_TRUE(typed());

  const struct {
    const char* way;
    std::function<void()> choose;
  } ways[] = {
      {"a click in the tree", [&] { ClickDomainRow(*window, 7); }},
      {"an order", [&] { ASSERT_EQ(Order(1, 7), 1); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    const std::size_t asked = services.messages.shown.size();
    services.messages.answers = {MessageResult::kNo};
    way.choose();
    ASSERT_EQ(services.messages.shown.size(), asked + 1) << "the choice asks";
    EXPECT_EQ(services.messages.shown.back().text, TDomainGUI::kUnappliedDomainQuestion);
    EXPECT_EQ(window->Information().CurrentId(), 5) << "\"No\" keeps the domain";
    EXPECT_EQ(SelectedDomainRow(*window), 5) << "and its row";
    EXPECT_TRUE(typed()) << "and the typed value";
    EXPECT_TRUE(window->HasUnappliedChanges());
  }

  services.messages.answers = {MessageResult::kYes};
  ClickDomainRow(*window, 7);
  EXPECT_EQ(window->Information().CurrentId(), 7);
  EXPECT_FALSE(window->HasUnappliedChanges());
  const std::size_t asked = services.messages.shown.size();
  ClickDomainRow(*window, 5);
  EXPECT_EQ(window->Information().CurrentId(), 5);
  EXPECT_EQ(everyCycle->isChecked(), stored) << "the typed value was let go";
  EXPECT_EQ(services.messages.shown.size(), asked);
}

TEST_F(DomainWindowTest, DeleteClosesOnlyAfterTheCommit) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, kDefaultDeviceDomainId & 0xFFFF), 1);
  TDomainGUI* window = Window();
  services.messages.answers = {MessageResult::kYes};
  EXPECT_FALSE(window->Delete1Click());
  ASSERT_EQ(services.messages.shown.size(), 1u) << "a default domain is refused before the question";
  EXPECT_EQ(services.messages.shown.back().text.rfind("The domain could not be deleted", 0), 0u);
  EXPECT_EQ(services.messages.shown.back().buttons, MessageButtons::kOk);
  EXPECT_EQ(window->Status(), 0);
  ASSERT_EQ(Order(1, 7), 1);
  services.messages.answers = {MessageResult::kNo};
  EXPECT_FALSE(window->Delete1Click());
  EXPECT_NE(settings->Model()->FindDomain(7), nullptr);
  services.messages.answers = {MessageResult::kYes};
  ASSERT_TRUE(window->Delete1Click());
  EXPECT_EQ(window->Status(), -1);
  EXPECT_EQ(settings->Model()->FindDomain(7), nullptr);
  std::vector<std::pair<int32_t, int32_t>> orders;
  core->DrainOrders([&](const TovaOrderItem& order) { orders.emplace_back(order.group, order.command); });
  EXPECT_EQ(orders, (std::vector<std::pair<int32_t, int32_t>>{{0, 32766}, {0, 18}}));
}

TEST_F(DomainWindowTest, GraphOrdersNoWindowTakesAreFreed) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  window->ForeverClick(DomainStatBlock::kUsers);
  // The three orders wait in the window's record, each graph as its order's
  // payload; no window of kind 3 takes them here, so dropping them frees
  // the graphs (LeakSanitizer watches).
  std::vector<TovaOrderItem> orders = window->Entry().record->TakeOrders();
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0].command, 2);
  EXPECT_EQ(orders[1].command, 2);
  EXPECT_EQ(orders[2].command, 3);
  for (const TovaOrderItem& order : orders) EXPECT_EQ(order.group, 3);
  EXPECT_EQ(orders[0].payload.get(), reinterpret_cast<void*>(orders[0].data));
  EXPECT_EQ(orders[2].data, orders[0].data);  // the maximum graph is shown
  orders.clear();
}

TEST_F(DomainWindowTest, FilterMenuRebuildsTheTree) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  window->SetFilterBit(kDomainFilterOffline, false);
  EXPECT_EQ(window->DomainList().title().toStdString(), "Domains (1) - Filter active");
  window->SetFilterBit(kDomainFilterOffline, true);
  window->SetFilterBit(kDomainFilterObsolete, true);
  EXPECT_EQ(window->DomainList().title().toStdString(), "Domains (5)");
}

// The filter items are clicked like any check item, carry their images
// and show the mask however it was set.
TEST_F(DomainWindowTest, FilterItemsShowTheirImagesAndTheMask) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  const struct {
    const char* caption;
    int image;
    bool checked;
  } items[] = {{"Online", 15, true},          {"Offline", 17, true},     {"Obsolete", 135, false},
               {"Custom domains", 30, true},  {"Default domains", 1, true}, {"Directories", 28, true},
               {"Workgroups", 29, true}};
  for (const auto& item : items) {
    QAction* action = test::MenuBarItem(*window, {"Options", "Filter", item.caption});
    ASSERT_NE(action, nullptr) << item.caption;
    EXPECT_EQ(ShownConsoleImage(*action), item.image) << item.caption;
    EXPECT_FALSE(action->icon().isNull()) << item.caption;
    EXPECT_EQ(action->isChecked(), item.checked) << item.caption;
  }
  QAction* offline = test::MenuBarItem(*window, {"Options", "Filter", "Offline"});
  offline->trigger();
  EXPECT_FALSE(offline->isChecked());
  EXPECT_EQ(window->DomainList().title().toStdString(), "Domains (1) - Filter active");
  window->SetFilterBit(kDomainFilterOffline, true);
  EXPECT_TRUE(offline->isChecked());
  test::MenuBarItem(*window, {"Options", "Filter", "Obsolete"})->trigger();
  EXPECT_EQ(window->FilterMask(), 0xFFFFFFFFu);
  EXPECT_EQ(window->DomainList().title().toStdString(), "Domains (5)");
}

// The window carries the domains' image; the status bar draws the domain's
// state (seen in the last scan or not) and its kind beside their texts.
TEST_F(DomainWindowTest, TheWindowAndItsStatusBarShowTheirImages) {
  TimeTag scan;
  scan.Set(*DateTime::FromCivil({2026, 12, 14, 9, 30}));
  builder.settings.lastScanTimeTag = scan.Raw();
  DomainWorkGroup seen("seen", 9, nullptr);
  seen.lastSeen = scan;
  builder.AddDomain(seen);
  SetUpDatabase();
  ASSERT_EQ(Order(1, 9), 1);
  TDomainGUI* window = Window();
  EXPECT_EQ(ShownConsoleImage(*window), 1);
  EXPECT_FALSE(window->windowIcon().isNull());
  auto* up = window->findChild<QLabel*>("DeviceUp");
  auto* type = window->findChild<QLabel*>("DWGTypeIcon");
  ASSERT_NE(up, nullptr);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(ShownConsoleImage(*up), 15);
  EXPECT_FALSE(up->pixmap().isNull());
  EXPECT_EQ(ShownConsoleImage(*type), 29);  // a workgroup
  EXPECT_FALSE(type->pixmap().isNull());
  EXPECT_EQ(window->StatusText(1), settings->Model()->FindDomain(9)->KindText());
  // Not seen in the last scan; a user-defined domain.
  ASSERT_EQ(Order(1, 3), 1);
  EXPECT_EQ(ShownConsoleImage(*up), 17);
  EXPECT_EQ(ShownConsoleImage(*type), settings->Model()->FindDomain(3)->ImageIndex());
  EXPECT_NE(ShownConsoleImage(*type), 29);
}

// A default domain has no suffix to type and is never deleted: the field
// is disabled, "Delete" is not offered, and asked for anyway it says why
// without a question first. A user-defined domain takes both.
TEST_F(DomainWindowTest, DefaultDomainsOfferNeitherTheSuffixNorDelete) {
  SetUpDatabase();
  for (const int16_t id : {kDefaultDeviceDomainId, kDefaultUserDomainId}) {
    ASSERT_EQ(Order(1, static_cast<uint16_t>(id)), 1);
    TDomainGUI* window = Window();
    window->SelectPage(TDomainGUI::kSettings);
    QLineEdit& suffix = window->DomSuffix();
    EXPECT_FALSE(suffix.isEnabled()) << id;
    EXPECT_FALSE(window->DeleteAction().isEnabled()) << id;
    const std::size_t shown = services.messages.shown.size();
    window->DeleteAction().trigger();  // disabled: nothing
    EXPECT_EQ(services.messages.shown.size(), shown);
    EXPECT_FALSE(window->Delete1Click());
    ASSERT_EQ(services.messages.shown.size(), shown + 1);
    const auto& box = services.messages.shown.back();
    EXPECT_EQ(box.buttons, MessageButtons::kOk) << "nothing is asked";
    EXPECT_EQ(box.text.rfind("The domain could not be deleted\n\nThe default domains", 0), 0u) << box.text;
    EXPECT_EQ(window->Status(), 0);
  }
  ASSERT_EQ(Order(1, 3), 1);
  TDomainGUI* window = Window();
  EXPECT_TRUE(window->DomSuffix().isEnabled());
  EXPECT_TRUE(window->DeleteAction().isEnabled());
  window->SelectPage(TDomainGUI::kSettings);
  window->DomSuffix().clear();
  QTest::keyClicks(&window->DomSuffix(), "lab.test");
  EXPECT_EQ(window->DomSuffix().text().toStdString(), "lab.test");

  // The suffix field holds 63 bytes: two-byte letters stop at 31, whole,
  // and the suffix stored is the one shown.
  window->DomSuffix().selectAll();
  test::TypeText(&window->DomSuffix(), QString(40, QChar(0x00FC)));
  EXPECT_EQ(window->DomSuffix().text(), QString(31, QChar(0x00FC)));
  ASSERT_TRUE(window->ApplyButtonClick());
  EXPECT_EQ(settings->Model()->FindDomain(3)->CustomSuffix(), QString(31, QChar(0x00FC)).toStdString());
}

// Every hour's item of the three drop-downs shows whole, whatever domain
// was shown first.
TEST_F(DomainWindowTest, HourlyDropDownsShowTheirWholeItems) {
  DomainWorkGroup busy("busy", 9, nullptr);
  for (int h = 0; h < 24; ++h) {
    for (DomainStatistics* block : {&busy.computerStats, &busy.networkStats, &busy.userStats}) {
      block->hourlyMin[h] = 65535;
      block->hourlyMax[h] = 65535;
    }
  }
  builder.AddDomain(busy);
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);  // small numbers first
  TDomainGUI* window = Window();
  window->SelectPage(TDomainGUI::kMembers);
  QCoreApplication::processEvents();
  ASSERT_EQ(Order(1, 9), 1);
  QCoreApplication::processEvents();
  for (const char* name : {"D_GlobalC", "D_GlobalN", "D_GlobalU"}) {
    auto* combo = window->findChild<QComboBox*>(name);
    ASSERT_NE(combo, nullptr) << name;
    ASSERT_EQ(combo->count(), 24) << name;
    EXPECT_EQ(combo->itemText(23).toStdString(), "(23 -> 24): 65535 -> 65535");
    int text = 0;
    for (int i = 0; i < combo->count(); ++i) {
      text = std::max(text, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    }
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QSize needed = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                          QSize(text, combo->fontMetrics().height()), combo);
    EXPECT_GE(combo->width(), needed.width()) << name;
  }
}

// The member line of a domain of users counts them as users, never as
// network devices.
TEST_F(DomainWindowTest, TheMemberLineCountsEachKindOnce) {
  for (uint32_t i = 0; i < 3; ++i) {
    auto user = test::MakeNode(0, 200 + i, ("user" + std::to_string(i)).c_str(), kDefaultUserDomainId);
    user->basic.pingResult = 0x8001;
    builder.AddNode(*user);
  }
  auto logged = test::MakeNode(1, 210, "pc9", 5);
  logged->basic.pingResult = 1;
  logged->basic.loggedOnUserId = 200;
  builder.AddNode(*logged);
  builder.AddNode(*test::MakeNode(12, 211, "switch9", 5));
  SetUpDatabase();
  ASSERT_EQ(Order(1, static_cast<uint16_t>(kDefaultUserDomainId)), 1);
  TDomainGUI* window = Window();
  const std::string users = window->DomainInformationBox().toPlainText().toStdString();
  EXPECT_NE(users.find("Network devices: 0. Users: 3)"), std::string::npos) << users;
  ASSERT_EQ(Order(1, 5), 1);
  const std::string home = window->DomainInformationBox().toPlainText().toStdString();
  EXPECT_NE(home.find("Computers: 2. Network devices: 1. Users: 0)"), std::string::npos) << home;
}

// The commit records written since the mount: kind and payload (without
// the field mark after it).
std::vector<std::pair<std::string, std::vector<uint8_t>>> DomainWindowCommits(const ClientSetupData& settings) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  for (test::SentCommit& sent : test::SentCommits(settings.Model()->location.commitFile)) {
    out.emplace_back(sent.kind, std::move(sent.payload));
  }
  return out;
}

uint16_t DomainWindowWord(const std::vector<uint8_t>& payload, std::size_t offset) {
  uint16_t value = 0;
  if (offset + 2 <= payload.size()) std::memcpy(&value, payload.data() + offset, 2);
  return value;
}

// Whether the dialog lists a row with the caption; checks it when asked.
bool DomainWindowDialogRow(TSelectForm& form, const char* caption, bool check) {
  QAbstractItemModel& rows = *form.Tree().model();
  const QModelIndexList found =
      rows.match(rows.index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) return false;
  if (check) rows.setData(found.front(), Qt::Checked, Qt::CheckStateRole);
  return true;
}

// "Monitors" and "Responses" open the selection dialog over the domain in
// the mode of its kind; OK writes the choice as "DWG_Monitor" and into the
// model's record, Cancel writes nothing.
TEST_F(DomainWindowTest, MonitorsAndResponsesChooseThroughTheSelectionDialog) {
  SetUpDatabase();
  EngineData& model = settings->ModelRef();
  const struct {
    int16_t id;
    const char* name;
    uint8_t kind;
  } monitors[] = {{9, "Web port", kMonitorKindPort}, {11, "Logins", kMonitorKindUserLogin}};
  for (const auto& m : monitors) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = m.id;
    monitor->Image().kind = m.kind;
    monitor->Image().revision = 1;
    monitor->SetName(m.name);
    model.InsertMonitorAtHead(std::move(monitor));
  }
  auto response = std::make_unique<ResponseObject>();
  response->Image().id = 4;
  response->Image().options |= kResponseApprovedPairsOnly;
  response->SetName("Page admin");
  model.InsertResponseAtHead(std::move(response));
  if (model.PairingChain() == nullptr) model.SetPairingChain(std::make_unique<Pairings>(kPairingsKindPairs));

  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  QTest::keyClick(window, Qt::Key_6, Qt::ControlModifier);
  ASSERT_EQ(window->DomainPages().currentIndex(), TDomainGUI::kMonitors);

  // Cancelled: nothing is committed.
  test::AnswerNextDialog<TSelectForm>([](TSelectForm& form) { form.findChild<QPushButton*>("Button2")->click(); });
  window->MonitorButton().click();
  EXPECT_TRUE(DomainWindowCommits(*settings).empty());

  const struct {
    int16_t domain;
    uint32_t mode;
    const char* listed;
    const char* notListed;  // nullptr: both kinds are listed
  } cases[] = {
      {kDefaultDeviceDomainId, 0x110001, "Web port", "Logins"},
      {kDefaultUserDomainId, 0x120001, "Logins", "Web port"},
      {5, 0x130001, "Web port", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    ASSERT_EQ(Order(1, static_cast<uint16_t>(c.domain)), 1);
    ASSERT_EQ(window->Information().CurrentId(), c.domain);
    uint32_t mode = 0;
    bool listed = false, notListed = false, other = false;
    test::AnswerNextDialog<TSelectForm>([&](TSelectForm& form) {
      mode = form.List().ModeWord();
      notListed = c.notListed != nullptr && DomainWindowDialogRow(form, c.notListed, false);
      other = c.notListed == nullptr && DomainWindowDialogRow(form, "Logins", false);
      listed = DomainWindowDialogRow(form, c.listed, true);
      form.findChild<QPushButton*>("OkButton")->click();
    });
    window->MonitorButton().click();
    EXPECT_EQ(mode, c.mode);
    EXPECT_TRUE(listed);
    EXPECT_FALSE(notListed);
    if (c.notListed == nullptr) { EXPECT_TRUE(other); }
    const auto commits = DomainWindowCommits(*settings);
    ASSERT_FALSE(commits.empty());
    const int16_t expected = std::string(c.listed) == "Web port" ? 9 : 11;
    const auto& [kind, payload] = commits.back();
    EXPECT_EQ(kind, "DWG_Monitor");
    ASSERT_EQ(payload.size(), 68u);
    EXPECT_EQ(static_cast<int16_t>(DomainWindowWord(payload, 0)), c.domain);
    EXPECT_EQ(DomainWindowWord(payload, 4), expected);   // the first monitor slot
    EXPECT_EQ(DomainWindowWord(payload, 6), 0);
    EXPECT_EQ(model.FindDomain(c.domain)->monitorIds[0], expected);
  }

  // Responses of domain 5 (which now has "Web port"): the paired response
  // and the monitor that may trigger it.
  uint32_t mode = 0;
  bool paired = false;
  test::AnswerNextDialog<TSelectForm>([&](TSelectForm& form) {
    mode = form.List().ModeWord();
    DomainWindowDialogRow(form, "Page admin", true);
    paired = DomainWindowDialogRow(form, "Web port", true);
    form.findChild<QPushButton*>("OkButton")->click();
  });
  window->ResponseButton().click();
  EXPECT_EQ(mode, 0x100002u);
  EXPECT_TRUE(paired);
  bool sent = false;
  for (const auto& [kind, payload] : DomainWindowCommits(*settings)) {
    if (kind != "DWG_Monitor" || DomainWindowWord(payload, 36) != 4) continue;
    sent = true;
    EXPECT_EQ(DomainWindowWord(payload, 0), 5);
    EXPECT_EQ(DomainWindowWord(payload, 4), 9);  // the monitors stay
  }
  EXPECT_TRUE(sent);
  EXPECT_EQ(model.FindDomain(5)->responseIds[0], 4);
  EXPECT_TRUE(Pairings::Contains(model.PairingChain(), 5, true, 4, 9));
  EXPECT_NE(window->MonitorTree().Size(), 0u);
}

// The trees' pop-up: its items work on the tree that last took the focus or
// asked for the pop-up; "Filter" shows only on the domain tree.
TEST_F(DomainWindowTest, TreePopupCollapsesExpandsAndCopiesTheActiveList) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 5), 1);
  TDomainGUI* window = Window();
  QMenu& popup = window->TreePopup();
  const auto item = [&popup](std::initializer_list<const char*> path) -> QAction* {
    QMenu* menu = &popup;
    QAction* found = nullptr;
    for (const char* text : path) {
      found = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->iconText() == QString::fromLatin1(text)) found = action;
      }
      if (found == nullptr) return nullptr;
      menu = found->menu();
    }
    return found;
  };
  for (auto path : {std::initializer_list<const char*>{"Options", "Merge"}, {"Options", "Delete"}, {"Collapse"},
                    {"Expand"}, {"Copy table", "Clipboard"}, {"Copy table", "HTML"}}) {
    ASSERT_NE(item(path), nullptr) << *path.begin();
  }
  // Without a list the copies do nothing.
  item({"Copy table", "Clipboard"})->trigger();
  EXPECT_EQ(services.clipboard.sets, 0);

  const auto rightClick = [&popup](QWidget& view) {
    auto* tree = qobject_cast<RowTreeView*>(&view);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), tree->viewport()->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(tree->viewport(), &event);
    EXPECT_TRUE(popup.isVisible());
    popup.hide();
  };
  QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
  auto* members = window->findChild<RowTreeView*>("DeviceList");
  ASSERT_NE(members, nullptr);
  rightClick(*members);
  EXPECT_EQ(window->ActiveList(), members);
  EXPECT_FALSE(item({"Options", "Filter"})->isVisible());
  const QModelIndex group = members->model()->index(0, 0);
  ASSERT_TRUE(group.isValid());
  item({"Collapse"})->trigger();
  EXPECT_FALSE(members->isExpanded(group));
  item({"Expand"})->trigger();
  EXPECT_TRUE(members->isExpanded(group));
  item({"Copy table", "Clipboard"})->trigger();
  const std::string text = services.clipboard.text;
  EXPECT_EQ(text.rfind("\rMembers\r\rResult:\r\r", 0), 0u) << text;
  EXPECT_NE(text.find("pc1"), std::string::npos) << text;
  EXPECT_NE(text.find(" copytime: "), std::string::npos) << text;

  rightClick(window->DomView());
  EXPECT_EQ(window->ActiveList(), &window->DomView());
  EXPECT_TRUE(item({"Options", "Filter"})->isVisible());
  item({"Copy table", "HTML"})->trigger();
  ASSERT_FALSE(services.shell.opened.empty());
  const std::filesystem::path page = services.shell.opened.back();
  EXPECT_EQ(page.filename(), "copy.html");
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("Domains (5)"), std::string::npos);
  EXPECT_NE(html.find("home"), std::string::npos);
  EXPECT_NE(html.find("Result"), std::string::npos);
}

}  // namespace
}  // namespace qv
