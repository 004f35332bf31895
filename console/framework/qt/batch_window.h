// BatchWindow: the batch engine as the registry sees it (kinds 0, 7 and 9
// share it): a TovaWindow without a window over a BatchControl, ticked by a
// QTimer every 50 ms, posting its own orders into its registry entry's
// record, its jobs' status windows (order 8201) TWMI_Status windows. Its
// Status is the engine's closing mark (-1 after a close order).
//
// The engine asks `model` for the console's model whenever it reads one and
// keeps nothing: File > Open, Recent and Unmount replace the console's
// model while a job on more than four targets still has targets to set up.
//
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>

#include "common/connectors/batch_control.h"
#include "console/framework/qt/qt_window_menu.h"
#include "console/framework/qt/wmi_status_window.h"
#include "console/framework/tova_core.h"

namespace qv {

class BatchWindow : public TovaWindow {
 public:
  // `model` (may be empty, or answer null) gives the model as it is now;
  // `workers` locate the interface library (tests name the built one).
  BatchWindow(TovaActiveEditor& entry, std::function<EngineData*()> model, const BatchWorkerOptions& workers = {});
  ~BatchWindow() override;

  int32_t HandleOrder(const TovaOrderItem& order) override;
  int32_t Status() const override { return engine_->Closing(); }
  std::string Caption() const override { return "Batch Engine"; }
  bool HasWindow() const override { return false; }

  BatchControl& Engine() { return *engine_; }
  // The registry factory of the batch kinds.
  static WindowFactory Factory(std::function<EngineData*()> model, BatchWorkerOptions workers = {});

 private:
  class EntryPoster : public BatchOrderPoster {
   public:
    explicit EntryPoster(TovaActiveEditor& entry) : entry_(entry) {}
    void Post(int32_t group, int32_t command, std::intptr_t data, std::intptr_t extra) override {
      entry_.record->Post(group, command, data, extra);
    }

   private:
    TovaActiveEditor& entry_;
  };

  EntryPoster poster_;
  QtBatchTimer timer_;
  QtBatchStatusWindows statusWindows_;
  std::unique_ptr<BatchControl> engine_;
};

}  // namespace qv
