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
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "console/framework/tova_core.h"
#include "tests/console/domains/domain_model.h"
#include "tests/console/domains/domain_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/escape_drill.h"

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
  EXPECT_EQ(window->DomainList().title().toStdString(), "Domains (5) - Filter active");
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
  // The selection dialog's seam is disabled until set; the merge dialog
  // is there from the start, and an empty seam disables "Merge".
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
  EXPECT_EQ(services.messages.shown.back().text, "The domain could not be deleted");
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

}  // namespace
}  // namespace qv
