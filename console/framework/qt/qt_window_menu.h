// QtWindowMenu: the registry's WindowMenu over a QMenu (the main window's
// "Window" menu). A click on an item calls the click handler with the item's
// tag, the window's instance number; the main window posts order 18000 with
// it. QtBatchTimer: the batch engine's timer over a QTimer (50 ms).
//
// User-interface thread only; the menu must outlive the adapter.
#pragma once

#include <QMenu>
#include <QTimer>
#include <functional>

#include "common/connectors/batch_control.h"
#include "console/framework/tova_core.h"

namespace qv {

class QtWindowMenu : public WindowMenu {
 public:
  QtWindowMenu(QMenu& menu, std::function<void(int32_t)> onClick);
  void Clear() override;
  void AddItem(const std::string& caption, int32_t tag) override;
  void SetEnabled(bool enabled) override;

 private:
  QMenu& menu_;
  std::function<void(int32_t)> onClick_;
};

class QtBatchTimer : public BatchTimer {
 public:
  QtBatchTimer();
  // The engine ticked; set before Start.
  void SetEngine(BatchControl* engine) { engine_ = engine; }
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
  BatchControl* engine_ = nullptr;
};

}  // namespace qv
