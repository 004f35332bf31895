// The detail list window off screen, fed through the window-kind registry:
// items taken from their orders, replaced by title, trimmed to the cache
// size, chosen in the drop-down list; a frozen viewer; items freed with the
// orders no window takes.
#include "console/information/qt/details_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "console/framework/tova_core.h"
#include "console/tools/qt/counter_dialog.h"
#include "tests/support/qt/answer_next_dialog.h"
#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

class DetailsWindowTest : public ::testing::Test {
 protected:
  DetailsWindowTest() {
    bundle = services.Bundle();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(kDetailsGroup, [this](TovaActiveEditor& entry) -> TovaWindow* {
      DetailCacheSetting cache{[this] { return cacheSize; },
                               [this](int count) {
                                 cacheSize = count;
                                 ++saves;
                               }};
      return new TDetails(entry, bundle, std::move(cache));
    });
  }
  ~DetailsWindowTest() override {
    core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Posts an item as a window would and hands the order to the registry.
  int32_t Hand(const std::string& title, double when, const std::string& html) {
    TovaOrder record;
    PostDetailedInformation(record, title, html, DateTime(46000 + when / 86400));
    int32_t answer = 0;
    for (const TovaOrderItem& order : record.TakeOrders()) answer = core->Dispatch(order.group, order);
    return answer;
  }
  std::vector<TDetails*> Windows() {
    std::vector<TDetails*> windows;
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == kDetailsGroup) windows.push_back(dynamic_cast<TDetails*>(entry->window));
    }
    return windows;
  }
  std::vector<std::string> Entries(TDetails& window) {
    std::vector<std::string> entries;
    for (int i = 0; i < window.DetailListBox().count(); ++i) {
      entries.push_back(window.DetailListBox().itemText(i).toStdString());
    }
    return entries;
  }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
  int cacheSize = 3;
  int saves = 0;
};

TEST_F(DetailsWindowTest, ItemsReplaceByTitleTrimAndShowTheNewest) {
  EXPECT_EQ(Hand("alpha", 1, "<p>first alpha</p>"), 1);
  TDetails& window = *Windows().at(0);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.size(), QSize(TDetails::kWidth, TDetails::kHeight));
  EXPECT_EQ(window.Details().toPlainText().toStdString(), "first alpha");
  EXPECT_EQ(window.StatusText(0), "1 items");
  EXPECT_TRUE(window.Details().isReadOnly());
  EXPECT_EQ(window.Details().lineWrapMode(), QTextEdit::NoWrap);

  Hand("beta", 2, "<p>beta</p>");
  Hand("alpha", 3, "<p>second alpha</p>");
  EXPECT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Entries(window), (std::vector<std::string>{"alpha (2025-12-09, 00:00:03)", "beta (2025-12-09, 00:00:02)"}));
  EXPECT_EQ(window.StatusText(0), "2 items");
  Hand("gamma", 4, "<p>gamma</p>");
  Hand("delta", 5, "<p>delta</p>");
  EXPECT_EQ(Entries(window).size(), 3u) << "the cache keeps three";
  EXPECT_EQ(Entries(window).front().substr(0, 5), "delta");
  EXPECT_EQ(Entries(window).back().substr(0, 5), "alpha");
  EXPECT_EQ(window.Details().toPlainText().toStdString(), "delta");

  // An older entry shows its text and its title.
  window.DetailListBox().setCurrentIndex(2);
  EXPECT_EQ(window.Details().toPlainText().toStdString(), "second alpha");
  EXPECT_EQ(window.StatusText(1), "alpha");

  // Hide and show.
  core->Dispatch(kDetailsGroup, {kDetailsGroup, kDetailsHide, 0, 0});
  EXPECT_FALSE(window.isVisible());
  core->Dispatch(kDetailsGroup, {kDetailsGroup, kDetailsShow, 0, 0});
  EXPECT_TRUE(window.isVisible());
}

TEST_F(DetailsWindowTest, CacheSizeStoresTrimsAndZeroKeepsNothing) {
  for (int i = 0; i < 3; ++i) Hand("item " + std::to_string(i), i, "<p>x</p>");
  TDetails& window = *Windows().at(0);
  window.askCacheSize = [](int current) -> std::optional<int> { return current - 2; };
  window.CacheSizeClick();
  EXPECT_EQ(cacheSize, 1);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(Entries(window).size(), 1u);
  EXPECT_EQ(Entries(window).front().substr(0, 6), "item 2");
  window.askCacheSize = [](int) -> std::optional<int> { return std::nullopt; };
  window.CacheSizeClick();
  EXPECT_EQ(saves, 1) << "a cancelled dialog changes nothing";
  window.askCacheSize = [](int) -> std::optional<int> { return 0; };
  window.CacheSizeClick();
  EXPECT_EQ(window.StatusText(0), "0 items");
  Hand("late", 9, "<p>late</p>");
  EXPECT_EQ(window.StatusText(0), "0 items");
  EXPECT_EQ(window.Details().toPlainText().toStdString(), "");
  EXPECT_EQ(window.Items().Count(), 0u);
}

TEST_F(DetailsWindowTest, CacheSizeAsksInTheCounterDialog) {
  for (int i = 0; i < 3; ++i) Hand("item " + std::to_string(i), i, "<p>x</p>");
  TDetails& window = *Windows().at(0);
  cacheSize = 5;
  std::string description;
  int shown = -1;
  int maximum = 0;
  test::AnswerNextDialog<TCounterDialog>([&](TCounterDialog& dialog) {
    description = dialog.Description().text().toStdString();
    shown = dialog.Value();
    maximum = dialog.SelectValue().maximum();
    dialog.SelectValue().setValue(2);
    dialog.OkButton().click();
  });
  window.findChild<QAction*>("Cachesize1")->trigger();
  EXPECT_EQ(description, "Select the number of remembered items");
  EXPECT_EQ(shown, 5);
  EXPECT_EQ(maximum, 1000);
  EXPECT_EQ(cacheSize, 2);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(Entries(window).size(), 2u);

  test::AnswerNextDialog<TCounterDialog>([](TCounterDialog& dialog) {
    dialog.SelectValue().setValue(0);
    dialog.CancelButton().click();
  });
  window.findChild<QAction*>("Cachesize1")->trigger();
  EXPECT_EQ(cacheSize, 2) << "a cancelled dialog keeps the size";
  EXPECT_EQ(saves, 1);
}

TEST_F(DetailsWindowTest, AFrozenViewerDeclinesAndDroppedItemsAreFreed) {
  Hand("one", 1, "<p>one</p>");
  Windows().at(0)->SetFrozen(true);
  Hand("two", 2, "<p>two</p>");
  ASSERT_EQ(Windows().size(), 2u);
  EXPECT_EQ(Windows().at(0)->StatusText(0), "1 items");
  EXPECT_EQ(Windows().at(1)->Details().toPlainText().toStdString(), "two");

  // An order no window takes frees its item.
  TovaCore empty(nullptr);
  TovaOrder record;
  PostDetailedInformation(record, "lost", std::string("<p>lost</p>"), DateTime(46000));
  std::weak_ptr<void> item;
  {
    std::vector<TovaOrderItem> orders = record.TakeOrders();
    item = orders.at(0).payload;
    EXPECT_LE(empty.Dispatch(kDetailsGroup, orders.at(0)), 0);
  }
  EXPECT_TRUE(item.expired());
  // An item without content shows an empty text.
  TovaOrder bare;
  PostDetailedInformation(bare, "bare", std::nullopt, DateTime(46000));
  for (const TovaOrderItem& order : bare.TakeOrders()) core->Dispatch(order.group, order);
  EXPECT_EQ(Windows().at(1)->Details().toPlainText().toStdString(), "");
  EXPECT_EQ(Windows().at(1)->StatusText(0), "2 items");
}

}  // namespace
}  // namespace qv
