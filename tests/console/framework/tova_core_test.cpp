#include "console/framework/tova_core.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

struct Log {
  std::vector<std::string> lines;
  int disposed = 0;
};

// A window whose answers the test sets.
class FakeWindow : public TovaWindow {
 public:
  FakeWindow(TovaActiveEditor& entry, Log& log, std::string caption)
      : entry_(entry), log_(log), caption_(std::move(caption)) {}
  int32_t HandleOrder(const TovaOrderItem& order) override {
    log_.lines.push_back(caption_ + " got " + std::to_string(order.group) + "/" + std::to_string(order.command));
    if (order.command == 32767) status = -1;
    if (order.group != entry_.group) return 0;
    if (frozen) return 0;
    if (onOrder) onOrder(order);
    return answer;
  }
  int32_t Status() const override { return status; }
  std::string Caption() const override { return caption_; }
  bool HasWindow() const override { return hasWindow; }
  bool DeferDisposal() override { return deferDisposal; }
  void Dispose() override {
    ++log_.disposed;
    log_.lines.push_back(caption_ + " disposed");
    delete this;
  }

  int32_t answer = 1;
  int32_t status = 0;
  bool frozen = false;
  bool hasWindow = true;
  bool deferDisposal = false;
  std::function<void(const TovaOrderItem&)> onOrder;

 private:
  TovaActiveEditor& entry_;
  Log& log_;
  std::string caption_;
};

class RecordingMenu : public WindowMenu {
 public:
  void Clear() override { items.clear(); }
  void AddItem(const std::string& caption, int32_t tag) override { items.push_back(caption + "#" + std::to_string(tag)); }
  void SetEnabled(bool on) override { enabled = on; }
  std::vector<std::string> items;
  bool enabled = true;
};

class TovaCoreTest : public ::testing::Test {
 protected:
  TovaCoreTest() {
    for (int kind : {1, 2, 11}) {
      core.RegisterFactory(kind, [this, kind](TovaActiveEditor& entry) {
        auto* window = new FakeWindow(entry, log, "w" + std::to_string(kind) + "." + std::to_string(++made));
        windows.push_back(window);
        return window;
      });
    }
  }
  TovaOrderItem Order(int32_t group, int32_t command, OrderValue data = 0) { return {group, command, data, 0, {}}; }
  FakeWindow* Open(int32_t group) {
    core.Dispatch(group, Order(group, 1));
    return windows.back();
  }

  Log log;
  RecordingMenu menu;
  TovaCore core{&menu};
  std::vector<FakeWindow*> windows;
  int made = 0;
};

TEST_F(TovaCoreTest, KindTable) {
  ASSERT_EQ(core.Kinds().size(), 22u);
  EXPECT_EQ(core.Kinds()[0].group, 99);
  EXPECT_EQ(core.Kinds()[0].displayName, "Batch Engine");
  EXPECT_EQ(core.Kinds()[21].kindId, 255 + 21);
  EXPECT_EQ(core.Kinds()[17].displayName, "Domains");
  EXPECT_EQ(core.Kinds()[0].callback, core.Kinds()[7].callback);
  EXPECT_EQ(core.Kinds()[0].callback, core.Kinds()[9].callback);
  EXPECT_NE(core.Kinds()[1].callback, core.Kinds()[2].callback);
}

TEST_F(TovaCoreTest, InstanceNumbersAreNeverReused) {
  FakeWindow* first = Open(1);
  const int32_t number = core.OpenWindows().front()->instance;
  EXPECT_EQ(number, TovaCore::LastInstance());
  first->status = -1;
  EXPECT_EQ(core.Refresh(), 1);
  Open(1);
  EXPECT_EQ(core.OpenWindows().front()->instance, number + 1);
}

TEST_F(TovaCoreTest, DispatchAnswers) {
  // No window of group 1: one opens and takes the order.
  EXPECT_EQ(core.Dispatch(1, Order(1, 1, 42)), 1);
  EXPECT_EQ(core.OpenWindows().size(), 1u);
  // The open window takes its own group's orders.
  windows[0]->answer = 7;
  EXPECT_EQ(core.Dispatch(1, Order(1, 5)), 7);
  EXPECT_EQ(core.OpenWindows().size(), 1u);
  // Commands from 8192 never open a window.
  EXPECT_EQ(core.Dispatch(11, Order(11, 8200)), TovaCore::kNotTaken);
  EXPECT_EQ(core.OpenWindows().size(), 1u);
  // A broadcast reaches every window and opens nothing.
  EXPECT_EQ(core.Dispatch(0, Order(0, 32766)), TovaCore::kBroadcastDone);
  EXPECT_EQ(core.OpenWindows().size(), 1u);
  // No kind of that group; a kind without a window class.
  EXPECT_EQ(core.Dispatch(30, Order(30, 1)), TovaCore::kNoKind);
  EXPECT_EQ(core.Dispatch(17, Order(17, 1)), TovaCore::kNoKind);
  // A window that cannot be made.
  core.RegisterFactory(3, [](TovaActiveEditor&) -> TovaWindow* { return nullptr; });
  EXPECT_EQ(core.Dispatch(3, Order(3, 1)), TovaCore::kOpenFailed);
  EXPECT_EQ(core.OpenWindows().size(), 1u);
  // A negative answer refreshes at once (the window that closed itself goes).
  windows[0]->answer = -1;
  windows[0]->onOrder = [w = windows[0]](const TovaOrderItem&) { w->status = -1; };
  EXPECT_EQ(core.Dispatch(1, Order(1, 5)), TovaCore::kNoKind);
  EXPECT_TRUE(core.OpenWindows().empty());
  EXPECT_EQ(log.disposed, 1);
}

TEST_F(TovaCoreTest, AFrozenWindowMakesTheNextOrderOpenAnother) {
  FakeWindow* first = Open(1);
  first->frozen = true;
  EXPECT_EQ(core.Dispatch(1, Order(1, 1, 2)), 1);
  ASSERT_EQ(windows.size(), 2u);
  // The new window was offered the order: the frozen one first, then it.
  EXPECT_EQ(log.lines.back(), "w1.2 got 1/1");
  windows[1]->frozen = true;
  core.Dispatch(1, Order(1, 1, 3));
  EXPECT_EQ(windows.size(), 3u);
  EXPECT_EQ(core.OpenWindows().size(), 3u);
}

TEST_F(TovaCoreTest, TheMenuFollowsTheOpenWindows) {
  core.Refresh();
  EXPECT_FALSE(menu.enabled);
  Open(1);
  Open(2);
  Open(11);
  core.Refresh();
  const int32_t base = core.OpenWindows().front()->instance;
  EXPECT_EQ(menu.items, (std::vector<std::string>{"Device Information: w1.1#" + std::to_string(base),
                                                  "User Information: w2.2#" + std::to_string(base + 1),
                                                  "Preferences: w11.3#" + std::to_string(base + 2)}));
  EXPECT_TRUE(menu.enabled);
  windows[1]->status = -1;
  EXPECT_EQ(core.Refresh(), 1);
  EXPECT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(log.lines.back(), "w2.2 disposed");
  EXPECT_EQ(core.RetiredCount(), 1u);
  core.PurgeRetired();
  EXPECT_EQ(core.RetiredCount(), 0u);
}

// A window that defers its disposal (a handler of it waits in a modal
// loop) stays with its entry and record, out of the menu, until a refresh
// finds it ready.
TEST_F(TovaCoreTest, AWindowThatDefersItsDisposalStaysUntilALaterRefresh) {
  FakeWindow* kept = Open(1);
  Open(2);
  TovaActiveEditor* entry = core.OpenWindows()[0];
  TovaOrder* record = entry->record;
  kept->deferDisposal = true;
  core.Dispatch(0, Order(0, 32767));
  EXPECT_EQ(core.Refresh(), 1) << "the other window closes";
  ASSERT_EQ(core.OpenWindows().size(), 1u);
  EXPECT_EQ(core.OpenWindows()[0], entry);
  EXPECT_EQ(entry->record, record);
  EXPECT_EQ(log.disposed, 1);
  EXPECT_TRUE(menu.items.empty()) << "a closed window is not listed";
  record->Post(0, 9, 0, 0);  // what its handler posts after the loop still runs
  std::vector<int32_t> main;
  core.DrainOrders([&](const TovaOrderItem& order) { main.push_back(order.command); });
  EXPECT_EQ(main, std::vector<int32_t>{9});
  kept->deferDisposal = false;
  EXPECT_EQ(core.Refresh(), 1);
  EXPECT_TRUE(core.OpenWindows().empty());
  EXPECT_EQ(log.disposed, 2);
}

TEST_F(TovaCoreTest, BatchKindsShareOneCallbackAndHaveNoMenuItem) {
  core.RegisterFactory(7, [this](TovaActiveEditor& entry) {
    auto* engine = new FakeWindow(entry, log, "batch");
    engine->hasWindow = false;
    return engine;
  });
  EXPECT_EQ(core.Dispatch(99, Order(99, 1)), 1);
  ASSERT_EQ(core.OpenWindows().size(), 1u);
  EXPECT_EQ(core.OpenWindows()[0]->window, nullptr);
  EXPECT_EQ(core.OpenWindows()[0]->group, 99);
  core.Refresh();
  EXPECT_TRUE(menu.items.empty());
  // The broadcast of a close reaches it too.
  core.Dispatch(0, Order(0, 32767));
  EXPECT_EQ(core.Refresh(), 1);
}

TEST_F(TovaCoreTest, DrainRunsEachRecordsBatchInOrderAndLaterPostsNextTime) {
  std::vector<std::string> main;
  auto handler = [&](const TovaOrderItem& order) {
    main.push_back(std::to_string(order.command));
    if (order.command == 5) core.MainRecord().Post(0, 6, 0, 0);  // waits for the next drain
    if (order.command == 7) core.MainRecord().Post(1, 1, 0, 0);
  };
  core.MainRecord().Post(0, 5, 0, 0);
  core.MainRecord().Post(0, 7, 0, 0);
  core.DrainOrders(handler);
  EXPECT_EQ(main, (std::vector<std::string>{"5", "7"}));
  core.DrainOrders(handler);
  EXPECT_EQ(main, (std::vector<std::string>{"5", "7", "6"}));
  ASSERT_EQ(core.OpenWindows().size(), 1u);  // order 1/1 opened a window

  // A window's group-0 order runs in the main handler; one of another group
  // reaches that group; a window closed in the drain is purged after it.
  TovaOrder& record = *core.OpenWindows()[0]->record;
  record.Post(0, 9, 0, 0);
  record.AppendOverflow(2, 1, 0, 0);
  windows[0]->status = -1;
  record.AppendOverflow(0, 32765, 0, 0);
  core.DrainOrders(handler);
  EXPECT_EQ(main.back(), "32765");
  EXPECT_EQ(core.RetiredCount(), 0u);
  ASSERT_EQ(core.OpenWindows().size(), 1u);
  EXPECT_EQ(core.OpenWindows()[0]->group, 2);
}

TEST_F(TovaCoreTest, CloseAllWindowsDisposesEveryWindow) {
  Open(1);
  Open(2);
  core.CloseAllWindows();
  EXPECT_EQ(log.disposed, 2);
  EXPECT_EQ(core.OpenWindows().size(), 2u);  // entries stay; the program ends next
  // A refresh after it reads no disposed window (and lists none).
  for (const TovaActiveEditor* entry : core.OpenWindows()) EXPECT_EQ(entry->window, nullptr);
  EXPECT_EQ(core.Refresh(), 0);
  EXPECT_EQ(log.disposed, 2);
}

TEST_F(TovaCoreTest, OpenedEntriesKnowTheMainRecord) {
  Open(1);
  ASSERT_EQ(core.OpenWindows().size(), 1u);
  EXPECT_EQ(core.OpenWindows()[0]->mainRecord, &core.MainRecord());
  EXPECT_NE(core.OpenWindows()[0]->record, &core.MainRecord());
}

}  // namespace
}  // namespace qv
